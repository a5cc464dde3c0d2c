// A machine made from a Wine prefix: its three registry files, its links and its drive_c.
#include "platform/import/ImportError.h"
#include "platform/import/MachineImport.h"
#include "tests/platform/import/support/ImportFixtures.h"
#include "tests/support/TempFolder.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

using namespace platform;
using namespace import_testing;
namespace fs = std::filesystem;

// System hive text. Its root line ties it to HKLM, and #arch=win64 marks a 64-bit machine. The
// CurrentVersion values give the version text, and the ProfileList key gives the user's SID and
// profile folder. The last key is a #link, whose SymbolicLinkValue the import must resolve rather
// than copy as a value.
const char* kSystemReg = R"(WINE REGISTRY Version 2
;; All keys relative to \\Machine

#arch=win64

[Software\\Microsoft\\Windows NT\\CurrentVersion] 1700000000
"CurrentBuildNumber"="7601"
"CurrentVersion"="6.1"
"ProductName"="Wine Seven"

[Software\\Microsoft\\Windows NT\\CurrentVersion\\ProfileList\\S-1-5-21-0-0-0-1000] 1700000000
"ProfileImagePath"="C:\\users\\wineuser"

[Software\\Vendor] 1700000000
"Bytes"=hex:00,01,02

[System\\ControlSet001\\Services\\Spooler] 1700000000
"Start"=dword:00000002

[System\\CurrentControlSet] 1700000000
#link
"SymbolicLinkValue"=hex(6):5c,00,52,00,65,00,67,00,69,00,73,00,74,00,72,00,79,00,5c,00,4d,00,\
  61,00,63,00,68,00,69,00,6e,00,65,00,5c,00,53,00,79,00,73,00,74,00,65,00,6d,00,5c,00,43,00,\
  6f,00,6e,00,74,00,72,00,6f,00,6c,00,53,00,65,00,74,00,30,00,30,00,31,00
)";

// User hive text, rooted at the same SID as the ProfileList entry in kSystemReg. str(7) marks a
// multi-string whose \0 escapes separate its parts.
const char* kUserReg = R"(WINE REGISTRY Version 2
;; All keys relative to \\User\\S-1-5-21-0-0-0-1000

[Software\\Vendor\\App] 1700000000
"Recent"=str(7):"a.txt\0b.txt\0"
)";

// Hive of the default user, rooted at .Default; the first test reads it back under
// HKEY_USERS\.DEFAULT.
const char* kUserDefReg = R"(WINE REGISTRY Version 2
;; All keys relative to \\User\\.Default

[Control Panel\\Desktop] 1700000000
"Wallpaper"="none"
)";

// Each test gets a fresh scratch folder holding the prefix, and the import writes the machine
// folder beside it. SetUp builds a complete prefix, so each test breaks only the part it is about.
class WinePrefixImport : public ::testing::Test {
protected:
    // BrokenPrefixesAreNamedAndLeaveNoMachine calls this again after wiping the prefix, so it must
    // build everything from nothing. The Desktop symlink points at a host folder outside the
    // prefix.
    void SetUp() override {
        WriteFile(prefix() / "system.reg", kSystemReg);
        WriteFile(prefix() / "user.reg", kUserReg);
        WriteFile(prefix() / "userdef.reg", kUserDefReg);
        WriteFile(prefix() / "drive_c/users/wineuser/AppData/Roaming/App/log.txt", "log");
        fs::create_directories(prefix() / "drive_c/windows/system32");
        fs::create_symlink("/etc", prefix() / "drive_c/users/wineuser/Desktop");
    }
    fs::path prefix() const { return scratch_.path() / "prefix"; }
    fs::path machineFolder() const { return scratch_.path() / "machine"; }
    MachineImportReport import() {
        // The optional last field is left unset. A target that already holds files is refused, as
        // ATargetThatHoldsSomethingIsRefused shows.
        return ImportMachine({ImportSource::Wine, prefix(), machineFolder(), std::nullopt});
    }
    // Nothing of a failed import stays beside the target.
    void expectNothingLeft() {
        EXPECT_FALSE(fs::exists(machineFolder()));
        // Only the source prefix may remain in the scratch folder, so any staging folder or
        // partial copy left by a failed import fails this check.
        for (const auto& entry : fs::directory_iterator(scratch_.path()))
            EXPECT_EQ(entry.path().filename(), "prefix") << entry.path();
    }
    test_support::TempFolder scratch_;
};

TEST_F(WinePrefixImport, MakesAMachineOfTheRegistryFilesAndDrive) {
    // Taken before the import, so any change to the prefix shows up as a difference: content,
    // size, mode or modification time.
    const std::string before = TreeFingerprint(prefix());
    // Access times older than the last writes: a read would move them.
    const fs::path folder = prefix() / "drive_c/users/wineuser/AppData/Roaming/App";
    // The first element sets the access time to one billion seconds; UTIME_OMIT in the second
    // leaves the modification time as it is.
    const timespec old[2] = {{1000000000, 0}, {0, UTIME_OMIT}};
    for (const fs::path& entry : {folder, folder / "log.txt", prefix() / "system.reg"})
        ASSERT_EQ(utimensat(AT_FDCWD, entry.c_str(), old, 0), 0);
    const MachineImportReport report = import();
    // A folder, a file inside it and a registry file are all checked, so neither the drive copy
    // nor the registry read may move an access time.
    for (const fs::path& entry : {folder, folder / "log.txt", prefix() / "system.reg"}) {
        struct stat st;
        ASSERT_EQ(stat(entry.c_str(), &st), 0);
        EXPECT_EQ(st.st_atim.tv_sec, 1000000000) << entry;
    }
    EXPECT_EQ(TreeFingerprint(prefix()), before);

    auto machine = Machine::open(machineFolder());
    EXPECT_EQ(machine->userName(), "wineuser");
    EXPECT_EQ(machine->config().userSid, "S-1-5-21-0-0-0-1000");
    // versionText joins CurrentVersion 6.1 and CurrentBuildNumber 7601 into 6.1.7601. The test
    // expects that version to choose the win7 profile.
    EXPECT_EQ(machine->config().versionText(), "6.1.7601");
    EXPECT_EQ(machine->config().profile, "win7");
    EXPECT_TRUE(machine->isX64());

    // The file names the key Software, yet the lookup by SOFTWARE finds it. The hex: value comes
    // back as exactly three raw bytes of type REG_BINARY.
    auto bytes = Value(*machine, HKEY_LOCAL_MACHINE, "SOFTWARE\\Vendor", "Bytes");
    ASSERT_TRUE(bytes);
    EXPECT_EQ(bytes->type, REG_BINARY);
    EXPECT_EQ(bytes->data, std::string("\0\1\2", 3));
    // The key keeps the write time the file gives (unix seconds 1700000000).
    RegKey vendor;
    ASSERT_EQ(machine->registry().openKey(HKEY_LOCAL_MACHINE, "SOFTWARE\\Vendor", KEY_READ, vendor),
              0u);
    RegKeyInfo info;
    ASSERT_EQ(vendor.queryInfo(info), 0u);
    // Worked: 1700000000 seconds × 10,000,000 ticks per second, plus 116444736000000000, the
    // 100-ns ticks between the Windows file-time epoch and the Unix epoch.
    EXPECT_EQ(info.lastWriteTime, 1700000000LL * 10000000 + 116444736000000000LL);
    auto recent = Value(*machine, HKEY_CURRENT_USER, "Software\\Vendor\\App", "Recent");
    ASSERT_TRUE(recent);
    EXPECT_EQ(recent->type, REG_MULTI_SZ);
    // Sz adds a UTF-16 null after the two null-ended parts, so the data ends in two null
    // characters.
    EXPECT_EQ(recent->data, Sz(std::string("a.txt\0b.txt\0", 12)));
    // userdef.reg's keys land under HKEY_USERS\.DEFAULT, the root its header line names.
    EXPECT_EQ(Value(*machine, HKEY_USERS, ".DEFAULT\\Control Panel\\Desktop", "Wallpaper")->data,
              Sz("none"));
    // The link's target is what CurrentControlSet holds; the link value itself is gone.
    EXPECT_EQ(
        Value(*machine, HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Services\\Spooler", "Start")
            ->data,
        Dword(2));
    EXPECT_FALSE(
        Value(*machine, HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet", "SymbolicLinkValue"));
    // system.reg is the whole of HKLM: the machine's own defaults do not mix in.
    EXPECT_FALSE(KeyExists(*machine, HKEY_LOCAL_MACHINE,
                           "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\VolumeCaches"));

    // hostPath maps the C: path to a file under the machine folder's drive_c.
    auto log = machine->hostPath("C:\\users\\wineuser\\AppData\\Roaming\\App\\log.txt");
    ASSERT_TRUE(log);
    EXPECT_EQ(ReadFile(*log), "log");
    struct stat source, copy;
    ASSERT_EQ(
        stat((prefix() / "drive_c/users/wineuser/AppData/Roaming/App/log.txt").c_str(), &source),
        0);
    ASSERT_EQ(stat(log->c_str(), &copy), 0);
    // Whole seconds of the modification time are compared, so the copy must keep the source's
    // write time at least to the second.
    EXPECT_EQ(copy.st_mtim.tv_sec, source.st_mtim.tv_sec);
    // The link to a host folder became an empty folder of the drive.
    const fs::path desktop = machineFolder() / "drive_c/users/wineuser/Desktop";
    // symlink_status looks at the entry itself, so a symlink left in place fails even when it
    // points at a folder.
    EXPECT_TRUE(fs::is_directory(fs::symlink_status(desktop)));
    EXPECT_TRUE(fs::is_empty(desktop));

    std::string text;
    for (const std::string& line : report.lines)
        text += line + "\n";
    // log.txt is the only regular file in drive_c, so the empty system32 folder and the Desktop
    // link are not counted. The version line carries the profile and ProductName.
    EXPECT_NE(text.find("copy (1 files"), std::string::npos) << text;
    EXPECT_NE(text.find("6.1.7601 (win7, Wine Seven)"), std::string::npos) << text;
}

TEST_F(WinePrefixImport, MissingUserFilesLeaveTheDefaults) {
    // Removing both user files does not fail the import. The machine's own user hives stay, and
    // the report says so once for each missing file.
    fs::remove(prefix() / "user.reg");
    fs::remove(prefix() / "userdef.reg");
    // A target written with a trailing separator names the same folder.
    const MachineImportReport report =
        ImportMachine({ImportSource::Wine, prefix(), machineFolder() / "", std::nullopt});
    auto machine = Machine::open(machineFolder());
    EXPECT_EQ(machine->config().userSid, "S-1-5-21-0-0-0-1000"); // from ProfileList
    // This key can only come from the machine's defaults, since no user.reg supplied HKCU.
    EXPECT_TRUE(KeyExists(*machine, HKEY_CURRENT_USER,
                          "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders"));
    int missing = 0;
    for (const std::string& line : report.lines)
        missing += line.find("missing; the machine's defaults stand in") != std::string::npos;
    EXPECT_EQ(missing, 2);
}

TEST_F(WinePrefixImport, BrokenPrefixesAreNamedAndLeaveNoMachine) {
    // Each case breaks one part of an otherwise valid prefix, paired with the text the error must
    // contain. The four cases are a missing system hive, a syntax error named by file and line, a
    // user-default file rooted at the machine, and a missing drive.
    const std::vector<std::pair<std::function<void()>, std::string>> cases = {
        {[&] { fs::remove(prefix() / "system.reg"); }, "system.reg: missing"},
        {[&] { WriteFile(prefix() / "user.reg", "WINE REGISTRY Version 2\n[x\n"); }, "user.reg:2:"},
        {[&] { WriteFile(prefix() / "userdef.reg", kSystemReg); }, "userdef.reg: holds the keys"},
        {[&] { fs::remove_all(prefix() / "drive_c"); }, "drive_c: missing"},
    };
    for (const auto& [breakIt, message] : cases) {
        // Wiped and rebuilt on every round, so one case's damage does not carry into the next.
        fs::remove_all(prefix());
        SetUp();
        breakIt();
        // ExpectImportError also fails the test when no error is raised at all.
        ExpectImportError([&] { import(); }, {message});
        // Checked after every case, so each kind of failure must remove whatever it had started
        // writing.
        expectNothingLeft();
    }
}

TEST_F(WinePrefixImport, ATargetThatHoldsSomethingIsRefused) {
    // Refusal must come before anything is written: keep.txt keeps its content.
    WriteFile(machineFolder() / "keep.txt", "mine");
    EXPECT_THROW(import(), EImportError);
    EXPECT_EQ(ReadFile(machineFolder() / "keep.txt"), "mine");
}

} // namespace
