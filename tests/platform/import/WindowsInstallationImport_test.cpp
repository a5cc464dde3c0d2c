// A machine made from an offline Windows installation: its hives, users, version and drive.
#include "platform/import/HiveExport.h"
#include "platform/import/ImportError.h"
#include "platform/import/MachineImport.h"
#include "platform/registry/RegistryDump.h"
#include "tests/platform/import/support/ImportFixtures.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestMachine.h"

#include <gtest/gtest.h>
#include <set>

namespace {

using namespace platform;
using namespace import_testing;
namespace fs = std::filesystem;

// SID of alice's ProfileList entry; the import with no user named is expected to pick her and keep
// this SID.
constexpr const char* kAliceSid = "S-1-5-21-111-222-333-1001";

class WindowsInstallationImport : public ::testing::Test {
protected:
    // Builds an installation under root(). The failure test deletes root and calls SetUp again, so
    // it has to build everything from nothing each time.
    void SetUp() override {
        const fs::path config = root() / "Windows/System32/config";
        // CurrentVersion says 6.3, but the major and minor DWORDs give 10.0 and the build is
        // 22631. The test expects profile win11 and version 10.0.22631 whatever ProductName says.
        // The S-1-5-18 profile lies under system32, yet the report must list only alice and bob as
        // profiles.
        WriteHive(config / "SOFTWARE",
                  {{"Microsoft\\Windows NT\\CurrentVersion",
                    {{"CurrentVersion", REG_SZ, Sz("6.3")},
                     {"CurrentMajorVersionNumber", REG_DWORD, Dword(10)},
                     {"CurrentMinorVersionNumber", REG_DWORD, Dword(0)},
                     {"CurrentBuildNumber", REG_SZ, Sz("22631")},
                     {"ProductName", REG_SZ, Sz("Windows 10 Pro")}}},
                   {"Microsoft\\Windows NT\\CurrentVersion\\ProfileList\\S-1-5-18",
                    {{"ProfileImagePath", REG_EXPAND_SZ,
                      Sz("%systemroot%\\system32\\config\\systemprofile")}}},
                   {std::string("Microsoft\\Windows NT\\CurrentVersion\\ProfileList\\") + kAliceSid,
                    {{"ProfileImagePath", REG_EXPAND_SZ, Sz("%SystemDrive%\\Users\\alice")}}},
                   {"Vendor\\Every", EveryType()}});
        // Select\Current is 2, so ControlSet002 must become CurrentControlSet. Old exists only in
        // set 001 and New only in set 002, which lets the test see which set was mapped. The
        // computer name is stored only in set 002.
        WriteHive(config / "SYSTEM",
                  {{"Select", {{"Current", REG_DWORD, Dword(2)}}},
                   {"ControlSet001\\Services\\Old", {{"Start", REG_DWORD, Dword(4)}}},
                   {"ControlSet002\\Services\\New", {{"Start", REG_DWORD, Dword(2)}}},
                   {"ControlSet002\\Control\\ComputerName\\ComputerName",
                    {{"ComputerName", REG_SZ, Sz("REALPC")}}}});
        // Personal points to another drive with a trailing backslash, and Desktop to its usual
        // place spelt in lower case. Only Personal must be reported, without the trailing
        // backslash.
        WriteHive(root() / "Users/alice/NTUSER.DAT",
                  {{"Software\\Mine", {{"v", REG_SZ, Sz("a")}}},
                   {"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders",
                    {{"Personal", REG_EXPAND_SZ, Sz("D:\\Docs\\")},
                     {"Desktop", REG_EXPAND_SZ, Sz("%USERPROFILE%\\desktop")}}}});
        // This hive must appear as HKEY_USERS\<alice's SID>_Classes.
        WriteHive(root() / "Users/alice/AppData/Local/Microsoft/Windows/UsrClass.dat",
                  {{".abc", {{"", REG_SZ, Sz("abcfile")}}}});
        // A copy may spell names in another case than Windows.
        WriteHive(root() / "Users/bob/ntuser.dat", {{"Software\\Bob", {{"v", REG_SZ, Sz("b")}}}});
        WriteFile(root() / "Users/alice/Documents/note.txt", "note");
        // The test expects the machine to be x64.
        fs::create_directories(root() / "Program Files (x86)");
        // Must not be copied to drive_c.
        WriteFile(root() / "pagefile.sys", "memory");
    }
    fs::path root() const { return scratch_.path() / "root"; }
    fs::path machineFolder() const { return scratch_.path() / "machine"; }
    // The fields are, in order: the source kind, the installation root, the machine folder and an
    // optional user name.
    MachineImportReport import(std::optional<std::string> user = std::nullopt) {
        return ImportMachine({ImportSource::Windows, root(), machineFolder(), user});
    }
    static std::string Text(const MachineImportReport& report) {
        std::string text;
        for (const std::string& line : report.lines)
            text += line + "\n";
        return text;
    }
    test_support::TempFolder scratch_;
};

TEST_F(WindowsInstallationImport, HivesVersionUserAndDriveMakeTheMachine) {
    // Fingerprints taken before and after prove that the import leaves the installation's tree
    // unchanged.
    const std::string before = TreeFingerprint(root());
    const std::string report = Text(import());
    EXPECT_EQ(TreeFingerprint(root()), before);

    auto machine = Machine::open(machineFolder());
    const MachineConfig& c = machine->config();
    EXPECT_EQ(c.userName, "alice");
    EXPECT_EQ(c.userSid, kAliceSid);
    EXPECT_EQ(c.profile, "win11");
    EXPECT_EQ(c.versionText(), "10.0.22631");
    EXPECT_EQ(c.computerName, "REALPC");
    EXPECT_TRUE(c.x64);

    RegKey every;
    ASSERT_EQ(
        machine->registry().openKey(HKEY_LOCAL_MACHINE, "SOFTWARE\\Vendor\\Every", KEY_READ, every),
        0u);
    std::vector<RegValue> values;
    size_t count = 0;
    ASSERT_EQ(every.readValues(values, count), 0u);
    // readValues reports how many values it filled; resizing to count compares only those against
    // EveryType.
    values.resize(count);
    ExpectSameValues(values, EveryType());

    EXPECT_EQ(Value(*machine, HKEY_CURRENT_USER, "Software\\Mine", "v")->data, Sz("a"));
    EXPECT_EQ(Value(*machine, HKEY_USERS, std::string(kAliceSid) + "_Classes\\.abc", "")->data,
              Sz("abcfile"));
    // CurrentControlSet is the set Select\Current names; the stored sets stay as they are.
    EXPECT_TRUE(
        KeyExists(*machine, HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Services\\New"));
    EXPECT_FALSE(
        KeyExists(*machine, HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Services\\Old"));
    EXPECT_TRUE(KeyExists(*machine, HKEY_LOCAL_MACHINE, "SYSTEM\\ControlSet001\\Services\\Old"));
    // DEFAULT is missing: said, and the machine's own keys stand in (none below .DEFAULT).
    EXPECT_NE(report.find("Hive DEFAULT:   missing; the machine's defaults stand in"),
              std::string::npos)
        << report;
    EXPECT_NE(report.find("CurrentControlSet is ControlSet002"), std::string::npos) << report;
    EXPECT_NE(report.find("Profiles:       alice bob"), std::string::npos) << report;
    // A folder the profile keeps elsewhere is said; one in its usual place is not.
    EXPECT_NE(report.find("Redirected:     Personal -> D:\\Docs (the machine's folder is "
                          "C:\\Users\\alice\\Documents)"),
              std::string::npos)
        << report;
    // Desktop stays in its usual place, so the report must have no redirect line for it.
    EXPECT_EQ(report.find("Desktop ->"), std::string::npos) << report;

    auto note = machine->hostPath("C:\\Users\\alice\\Documents\\note.txt");
    ASSERT_TRUE(note);
    // The file must be reachable through the machine's C: path mapping, not just on the host.
    EXPECT_EQ(ReadFile(*note), "note");
    EXPECT_FALSE(fs::exists(machineFolder() / "drive_c/pagefile.sys"));
    EXPECT_NE(report.find("1 left out"), std::string::npos) << report;
}

// A hive Windows was writing when it stopped (its sequence numbers differ) is read as it is,
// and said.
TEST_F(WindowsInstallationImport, AHiveNotClosedCleanlyIsSaid) {
    const fs::path file = root() / "Windows/System32/config/SOFTWARE";
    std::string bytes = ReadFile(file);
    bytes[4] = char(bytes[4] + 1); // primary sequence number
    // Recomputes the header checksum as the XOR of the little-endian 32-bit words in bytes 0 to
    // 507 and stores it at 508. The hive still passes its checksum, so the sequence mismatch is
    // the only fault.
    uint32_t checksum = 0;
    for (size_t at = 0; at < 508; at += 4)
        checksum ^= uint32_t(uint8_t(bytes[at])) | uint32_t(uint8_t(bytes[at + 1])) << 8 |
                    uint32_t(uint8_t(bytes[at + 2])) << 16 | uint32_t(uint8_t(bytes[at + 3])) << 24;
    bytes.replace(508, 4, Dword(checksum));
    WriteFile(file, bytes);
    const std::string report = Text(import());
    EXPECT_NE(report.find("Note:           SOFTWARE was not closed cleanly"), std::string::npos)
        << report;
    EXPECT_EQ(report.find("SYSTEM was not closed cleanly"), std::string::npos) << report;
    auto machine = Machine::open(machineFolder());
    // The hive's keys still load despite the note.
    EXPECT_TRUE(KeyExists(*machine, HKEY_LOCAL_MACHINE, "SOFTWARE\\Vendor\\Every"));
}

TEST_F(WindowsInstallationImport, UserPicksAProfileEvenOneProfileListLacks) {
    // "BOB" in upper case must still pick the bob profile. Bob is not in ProfileList, so his SID
    // is a new S-1-5-21 SID other than alice's, and his missing UsrClass.dat must be reported.
    const std::string report = Text(import("BOB"));
    auto machine = Machine::open(machineFolder());
    EXPECT_EQ(machine->userName(), "bob");
    EXPECT_NE(machine->config().userSid, kAliceSid);
    EXPECT_TRUE(machine->config().userSid.starts_with("S-1-5-21-"));
    EXPECT_EQ(Value(*machine, HKEY_CURRENT_USER, "Software\\Bob", "v")->data, Sz("b"));
    EXPECT_FALSE(KeyExists(*machine, HKEY_CURRENT_USER, "Software\\Mine"));
    EXPECT_NE(report.find("its profile is not in ProfileList"), std::string::npos) << report;
    EXPECT_NE(report.find("Hive UsrClass.dat: missing"), std::string::npos) << report;
}

TEST_F(WindowsInstallationImport, FailuresNameTheCauseAndLeaveNoMachine) {
    // Each case is a step that breaks the installation, the user to ask for, and text the error
    // must contain.
    const std::vector<std::tuple<std::function<void()>, std::optional<std::string>, std::string>>
        cases = {
            {[] {}, "carol", "no profile of a user carol (profiles: alice bob)"},
            {[&] {
                 // SYSTEM is cut to its first 5000 bytes, and the error must begin with that
                 // hive's path.
                 WriteFile(root() / "Windows/System32/config/SYSTEM",
                           ReadFile(root() / "Windows/System32/config/SYSTEM").substr(0, 5000));
             },
             std::nullopt, (root() / "Windows/System32/config/SYSTEM").string() + ": "},
            {[&] { fs::remove_all(root() / "Windows"); }, std::nullopt, "no Windows folder"},
        };
    for (const auto& [breakIt, user, message] : cases) {
        // Each case starts from an intact installation: root is deleted and SetUp builds it again.
        fs::remove_all(root());
        SetUp();
        breakIt();
        ExpectImportError([&] { import(user); }, {message});
        EXPECT_FALSE(fs::exists(machineFolder()));
        // Only root may remain in the scratch folder: no machine folder and no leftovers from the
        // failed import.
        EXPECT_EQ(std::distance(fs::directory_iterator(scratch_.path()), fs::directory_iterator()),
                  1);
    }
}

// Every key and value of a registry, as comparable lines.
std::set<std::string> RegistryLines(const std::string& database) {
    // Keys are recorded as their paths and values as "path | name | type | data", so two
    // registries can be compared as sets of lines.
    std::set<std::string> lines;
    RegistryDumpVisitor visitor;
    visitor.key = [&](std::string_view path) { lines.insert(std::string(path)); };
    visitor.value = [&](std::string_view path, std::string_view name, uint32_t type,
                        std::string_view data) {
        lines.insert(std::string(path) + " | " + std::string(name) + " | " + std::to_string(type) +
                     " | " + std::string(data));
    };
    DumpRegistry(database, visitor);
    return lines;
}

// Writes values of every type under HKCU and HKLM, exports the hives into an installation layout,
// and imports that layout back. Apart from the control-set lines the import adds, the registry
// must come back line for line.
TEST(MachineHivesRoundTrip, AMachineSurvivesExportAndImportExactly) {
    test_support::TestMachine original;
    for (const RegValue& v : EveryType()) {
        original.setRegistryValue(HKEY_CURRENT_USER, "Software\\Vendor", v.name, v.type, v.data);
        original.setRegistryValue(HKEY_LOCAL_MACHINE, "SOFTWARE\\Vendor", v.name, v.type, v.data);
    }
    const MachineConfig& c = original.machine().config();

    test_support::TempFolder scratch;
    const fs::path root = scratch.path() / "root";
    const fs::path config = root / "Windows/System32/config";
    ExportHives(original.machine().registry().dbPath(), c.userSid, config);
    fs::create_directories(root / "Users" / c.userName);
    // NTUSER.DAT goes from the config folder into Users\<name>, where the import looks for
    // profiles.
    fs::rename(config / "NTUSER.DAT", root / "Users" / c.userName / "NTUSER.DAT");
    ImportMachine({ImportSource::Windows, root, scratch.path() / "m", std::nullopt});

    auto imported = Machine::open(scratch.path() / "m");
    EXPECT_EQ(imported->config().userSid, c.userSid);
    EXPECT_EQ(imported->config().userName, c.userName);
    EXPECT_EQ(imported->config().versionText(), c.versionText());
    std::set<std::string> before = RegistryLines(original.machine().registry().dbPath());
    std::set<std::string> after = RegistryLines(imported->registry().dbPath());
    // The hive's stored control set and its Select key are what the import adds.
    std::erase_if(after, [](const std::string& line) {
        return line.starts_with("HKEY_LOCAL_MACHINE\\SYSTEM\\ControlSet001") ||
               line.starts_with("HKEY_LOCAL_MACHINE\\SYSTEM\\Select");
    });
    std::vector<std::string> missing, extra;
    // missing holds the lines the import lost and extra the lines it added.
    std::set_difference(before.begin(), before.end(), after.begin(), after.end(),
                        std::back_inserter(missing));
    std::set_difference(after.begin(), after.end(), before.begin(), before.end(),
                        std::back_inserter(extra));
    // The streamed message is built only when the check fails, so front() is called only on a
    // non-empty vector.
    EXPECT_TRUE(missing.empty()) << missing.size() << " lost, first: " << missing.front();
    EXPECT_TRUE(extra.empty()) << extra.size() << " added, first: " << extra.front();
}

} // namespace
