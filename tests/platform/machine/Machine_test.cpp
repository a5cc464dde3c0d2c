// Creating, opening and changing a machine folder.
#include "platform/errors/WinError.h"
#include "platform/machine/Csidl.h"
#include "platform/machine/DelayedRename.h"
#include "platform/machine/Machine.h"
#include "platform/machine/MachineError.h"
#include "platform/machine/RegistryPaths.h"
#include "platform/registry/RegValueData.h"
#include "tests/support/TempFolder.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

using namespace platform;
using test_support::TempFolder;

namespace {

// Reads the whole file as text. A missing file yields an empty string, so the find checks that use
// it fail instead of throwing.
std::string ReadFile(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A value read through the registry with the machine's own (token) rights.
struct Value {
    // rc is the code from the first failing step, either opening the key or querying the value.
    // type and data mean something only when rc is ERROR_SUCCESS.
    uint32_t rc = 0;
    uint32_t type = 0;
    std::string data;
};
// Opens the key with KEY_READ through the machine's registry, so its token decides access. The
// value is queried only if the open succeeded.
Value Query(Registry& registry, uint32_t root, const std::string& key, const std::string& name) {
    Value v;
    RegKey k;
    v.rc = registry.openKey(root, key, KEY_READ, k);
    if (v.rc == ERROR_SUCCESS)
        v.rc = k.queryValue(name, v.type, v.data);
    return v;
}

// Maps a Windows path to its host path. A path with no host mapping gives an empty string.
std::string HostOf(Machine& m, const std::string& windowsPath) {
    auto host = m.hostPath(windowsPath);
    return host ? *host : std::string();
}

} // namespace

// Creating a machine writes machine.ini from the options plus derived defaults, and also writes
// registry.db. It lays out the C: drive's Windows\System32 folder and the per-user and shared
// folders of the win10 layout.
TEST(Machine, NewMachineHasConfigDriveFoldersAndRegistry) {
    TempFolder dir;
    auto m = Machine::open(dir.path() / "m", MachineOptions{"win10", false, "alice"});

    const std::string ini = ReadFile(dir.path() / "m" / "machine.ini");
    // Substring checks on the raw ini text, so each key must appear with exactly this spelling and
    // value, in any order.
    for (const char* line :
         {"Profile=win10", "Version=10.0.19045", "ProductType=1", "X64=1", "UserName=alice",
          "Elevated=0", "AdminGroup=1", "AnsiCodePage=1252", "C=drive_c"})
        EXPECT_NE(ini.find(line), std::string::npos) << line;
    EXPECT_TRUE(std::filesystem::is_regular_file(dir.path() / "m" / "registry.db"));
    EXPECT_TRUE(
        std::filesystem::is_directory(dir.path() / "m" / "drive_c" / "Windows" / "System32"));

    for (const char* folder :
         {"C:\\Users\\alice\\AppData\\Roaming", "C:\\Users\\alice\\AppData\\Local\\Temp",
          "C:\\Users\\alice\\AppData\\LocalLow", "C:\\Users\\alice\\Desktop",
          "C:\\Users\\alice\\Documents", "C:\\Users\\alice\\Downloads", "C:\\Users\\alice\\Music",
          "C:\\Users\\alice\\Pictures", "C:\\Users\\alice\\Videos", "C:\\Users\\alice\\Favorites",
          "C:\\Users\\Public\\Desktop", "C:\\Users\\Public\\Documents", "C:\\ProgramData",
          "C:\\Program Files\\Common Files", "C:\\Program Files (x86)", "C:\\Windows\\SysWOW64",
          "C:\\Windows\\Fonts", "C:\\Windows\\Temp"})
        EXPECT_TRUE(m->files().directoryExists(folder)) << folder;

    // The SID is the machine's: opening again keeps it.
    const std::string sid = m->config().userSid;
    // The SID has the S-1-5-21- prefix and ends in 1001. The middle part is not checked, only that
    // reopening returns the same text.
    EXPECT_TRUE(sid.starts_with("S-1-5-21-") && sid.ends_with("-1001")) << sid;
    m.reset();
    // These options differ in profile, elevation and user. For an existing folder they are
    // ignored, and the stored profile, user and SID come back.
    auto again = Machine::open(dir.path() / "m", MachineOptions{"winxp", true, "bob"});
    EXPECT_EQ(again->config().userSid, sid);
    EXPECT_EQ(again->userName(), "alice"); // options only matter for a new machine
    EXPECT_EQ(again->config().profile, "win10");
}

// The winxp profile is 32-bit, so neither WOW64 folder is created. Its user folders sit under
// Documents and Settings, with Local Settings\Temp and My Documents.
TEST(Machine, X86MachineHasNoWow64Folders) {
    TempFolder dir;
    auto m = Machine::open(dir.path(), MachineOptions{"winxp", false, "User"});
    EXPECT_FALSE(m->files().directoryExists("C:\\Program Files (x86)"));
    EXPECT_FALSE(m->files().directoryExists("C:\\WINDOWS\\SysWOW64"));
    EXPECT_TRUE(
        m->files().directoryExists("C:\\Documents and Settings\\User\\Local Settings\\Temp"));
    EXPECT_TRUE(m->files().directoryExists("C:\\Documents and Settings\\User\\My Documents"));
}

TEST(Machine, RefusesBadOptionsAndBrokenConfig) {
    TempFolder dir;
    // An unknown profile name makes open throw.
    EXPECT_THROW(Machine::open(dir.path() / "a", MachineOptions{"win12", false, "User"}),
                 EMachineError);
    // The rejected names are: empty, a parent reference, a backslash, a slash, a drive colon, and
    // a trailing dot.
    for (const char* user : {"", "..", "a\\b", "a/b", "x:y", "name."})
        EXPECT_THROW(Machine::open(dir.path() / "b", MachineOptions{"win10", false, user}),
                     EMachineError)
            << user;
    // A refused open leaves no machine behind in folder b.
    EXPECT_FALSE(Machine::exists(dir.path() / "b"));

    // A machine.ini whose SID would reach into other keys is not accepted.
    Machine::open(dir.path() / "c");
    std::string ini = ReadFile(dir.path() / "c" / "machine.ini");
    auto at = ini.find("UserSid=");
    ini.insert(at + 8, "..\\");
    std::ofstream(dir.path() / "c" / "machine.ini") << ini;
    EXPECT_THROW(Machine::open(dir.path() / "c"), EMachineError);
}

// For each folder, Shell Folders must hold the absolute path as REG_SZ. User Shell Folders must
// hold an REG_EXPAND_SZ form that expands to the same path getFolderPath returns.
TEST(Machine, ShellFolderValuesMatchSpecialFolders) {
    TempFolder dir;
    auto m = Machine::open(dir.path(), MachineOptions{"win10", false, "User"});
    struct Row {
        const char* name;
        int csidl;
    };
    for (Row row : {Row{"AppData", CSIDL_APPDATA}, Row{"Local AppData", CSIDL_LOCAL_APPDATA},
                    Row{"Personal", CSIDL_PERSONAL}, Row{"Desktop", CSIDL_DESKTOPDIRECTORY},
                    Row{"Cache", CSIDL_INTERNET_CACHE}, Row{"Startup", CSIDL_STARTUP}}) {
        std::string expected;
        // CSIDL_FLAG_DONT_VERIFY asks for the path without the folder-existence check, so only the
        // path text is compared.
        EXPECT_EQ(m->getFolderPath(row.csidl | CSIDL_FLAG_DONT_VERIFY, expected), S_OK);
        Value shell = Query(m->registry(), HKEY_CURRENT_USER, regpath::kShellFolders, row.name);
        ASSERT_EQ(shell.rc, ERROR_SUCCESS) << row.name;
        EXPECT_EQ(shell.type, REG_SZ) << row.name;
        EXPECT_EQ(ReadSzData(shell.data), expected) << row.name;
        Value user = Query(m->registry(), HKEY_CURRENT_USER, regpath::kUserShellFolders, row.name);
        EXPECT_EQ(user.type, REG_EXPAND_SZ) << row.name;
        EXPECT_EQ(m->expandEnvironmentStrings(ReadSzData(user.data)), expected) << row.name;
    }
    Value common =
        Query(m->registry(), HKEY_LOCAL_MACHINE, regpath::kUserShellFolders, "Common Documents");
    // The machine-wide Common Documents keeps its unexpanded %PUBLIC% form.
    EXPECT_EQ(ReadSzData(common.data), "%PUBLIC%\\Documents");
}

TEST(Machine, RegistryHoldsVersionCleanupWinsockAndServices) {
    TempFolder dir;
    auto m = Machine::open(dir.path(), MachineOptions{"win10", false, "User"});
    Registry& r = m->registry();

    // win10 stores CurrentBuild as a string and CurrentMajorVersionNumber as a DWORD.
    Value build = Query(r, HKEY_LOCAL_MACHINE, regpath::kWindowsNtCurrentVersion, "CurrentBuild");
    EXPECT_EQ(ReadSzData(build.data), "19045");
    Value major = Query(r, HKEY_LOCAL_MACHINE, regpath::kWindowsNtCurrentVersion,
                        "CurrentMajorVersionNumber");
    EXPECT_EQ(major.type, REG_DWORD);
    EXPECT_EQ(ReadDwordData(major.data), 10u);
    // The 64-bit profile also records the x86 Program Files folder.
    EXPECT_EQ(ReadSzData(Query(r, HKEY_LOCAL_MACHINE, regpath::kWindowsCurrentVersion,
                               "ProgramFilesDir (x86)")
                             .data),
              "C:\\Program Files (x86)");

    // Every clean-up category carries the value the clean-up program's profiles need.
    RegKey caches;
    ASSERT_EQ(r.openKey(HKEY_LOCAL_MACHINE, regpath::kVolumeCaches, KEY_READ, caches), 0u);
    std::string name;
    int categories = 0;
    // Walks the subkeys by index until enumKey fails, counting each one. Every category key must
    // have a DWORD StateFlags value.
    for (uint32_t i = 0; caches.enumKey(i, name) == ERROR_SUCCESS; ++i, ++categories) {
        Value flags = Query(r, HKEY_LOCAL_MACHINE,
                            std::string(regpath::kVolumeCaches) + "\\" + name, "StateFlags");
        EXPECT_EQ(flags.type, REG_DWORD) << name;
    }
    // Requires at least 16 categories, and Update Cleanup is checked by name.
    EXPECT_GE(categories, 16);
    EXPECT_EQ(Query(r, HKEY_LOCAL_MACHINE, std::string(regpath::kVolumeCaches) + "\\Update Cleanup",
                    "StateFlags")
                  .rc,
              ERROR_SUCCESS);

    // The catalog's entry count matches its entries; each item starts with the provider path.
    Value count = Query(r, HKEY_LOCAL_MACHINE, regpath::kWinsockCatalog, "Num_Catalog_Entries");
    ASSERT_EQ(count.type, REG_DWORD);
    RegKey entries;
    ASSERT_EQ(r.openKey(HKEY_LOCAL_MACHINE, regpath::kWinsockCatalogEntries, KEY_READ, entries),
              0u);
    RegKeyInfo info;
    ASSERT_EQ(entries.queryInfo(info), 0u);
    // The catalog's subkey count from queryInfo must equal Num_Catalog_Entries.
    EXPECT_EQ(info.subKeys, *ReadDwordData(count.data));
    Value item =
        Query(r, HKEY_LOCAL_MACHINE,
              std::string(regpath::kWinsockCatalogEntries) + "\\000000000001", "PackedCatalogItem");
    EXPECT_EQ(item.type, REG_BINARY);
    // The provider path is the text before the first null byte of the binary item.
    EXPECT_EQ(item.data.substr(0, item.data.find('\0')), "%SystemRoot%\\system32\\mswsock.dll");
    // Requires the blob's size not to be a multiple of 65536, which an empty blob would fail,
    // since 0 % 65536 is 0.
    EXPECT_NE(item.data.size() % 65536, 0u);

    Value start =
        Query(r, HKEY_LOCAL_MACHINE, std::string(regpath::kServices) + "\\Spooler", "Start");
    EXPECT_EQ(ReadDwordData(start.data), 2u);
    Value image =
        Query(r, HKEY_LOCAL_MACHINE, std::string(regpath::kServices) + "\\Spooler", "ImagePath");
    // The service's image path is stored expandable.
    EXPECT_EQ(image.type, REG_EXPAND_SZ);
}

// For every profile, creates a machine with only the profile name, releases it and opens the
// folder again. The reopened machine's version record must match the profile field by field, so
// the record is the one read from the stored files.
TEST(Machine, EveryProfileCreatesAndReportsItsVersion) {
    for (const auto& profile : VersionProfiles()) {
        SCOPED_TRACE(std::string(profile.name));
        TempFolder dir;
        auto created = Machine::open(dir.path(), MachineOptions{std::string(profile.name)});
        created.reset();
        auto m = Machine::open(dir.path());
        const VersionRecord r = m->versionRecord();
        EXPECT_EQ(r.platformId, profile.record.platformId);
        EXPECT_EQ(r.major, profile.record.major);
        EXPECT_EQ(r.minor, profile.record.minor);
        EXPECT_EQ(r.build, profile.record.build);
        EXPECT_EQ(r.csdVersion, profile.record.csdVersion);
        EXPECT_EQ(r.servicePackMajor, profile.record.servicePackMajor);
        EXPECT_EQ(r.productType, profile.record.productType);
        EXPECT_EQ(m->isX64(), profile.x64);
        EXPECT_EQ(m->versionProfile().name, profile.name);
        // Every version has a Windows folder, a system folder and a temporary folder.
        EXPECT_TRUE(m->files().directoryExists(m->windowsDirectory()));
        EXPECT_TRUE(m->files().directoryExists(m->systemDirectory()));
        // The temporary path comes from the environment, so this also checks that the environment
        // points at a folder that exists.
        std::string temp = m->tempPath();
        EXPECT_TRUE(m->files().directoryExists(temp)) << temp;
    }
}

TEST(Machine, ProfileDetailsThatVersionChecksDependOn) {
    // Records GetOS classifies by: 9x builds carry the version in the high word, the server
    // variants differ from their workstations only by product type.
    const VersionProfile& me = *FindVersionProfile("winme");
    EXPECT_EQ(me.record.platformId, 1u);
    // The low 16 bits of the 9x build hold the build number, and the high 16 bits hold the
    // version, split here by the mask and the shift.
    EXPECT_EQ(me.record.build & 0xFFFF, 3000u);
    EXPECT_EQ(me.record.build >> 16, 0x045Au);
    EXPECT_EQ(FindVersionProfile("win98se")->record.csdVersion, " A ");
    EXPECT_EQ(FindVersionProfile("win2003")->record.productType, VER_NT_SERVER);
    EXPECT_EQ(FindVersionProfile("winxp")->record.productType, VER_NT_WORKSTATION);
    EXPECT_EQ(FindVersionProfile("win7")->record.csdVersion, "Service Pack 1");
    EXPECT_EQ(FindVersionProfile("win11")->record.major, 10u);
    // Lookup ignores case and returns the same table entry, so the pointers compare equal. An
    // unknown name gives nullptr.
    EXPECT_EQ(FindVersionProfile("WIN2008R2"), FindVersionProfile("win2008r2"));
    EXPECT_EQ(FindVersionProfile("win12"), nullptr);
}

TEST(Machine, ChangingTheVersionRewritesConfigAndRegistry) {
    TempFolder dir;
    auto m = Machine::open(dir.path(), MachineOptions{"win10", false, "User"});
    // setVersionProfile rewrites both machine.ini and the registry's version values. The fresh
    // open below shows both were saved.
    m->setVersionProfile(*FindVersionProfile("win7"));

    auto reopened = Machine::open(dir.path());
    EXPECT_EQ(reopened->config().profile, "win7");
    EXPECT_EQ(reopened->versionRecord().build, 7601u);
    EXPECT_EQ(reopened->versionRecord().servicePackMajor, 1);
    Registry& r = reopened->registry();
    const char* key = regpath::kWindowsNtCurrentVersion;
    EXPECT_EQ(ReadSzData(Query(r, HKEY_LOCAL_MACHINE, key, "CurrentVersion").data), "6.1");
    EXPECT_EQ(ReadSzData(Query(r, HKEY_LOCAL_MACHINE, key, "CSDVersion").data), "Service Pack 1");
    EXPECT_EQ(ReadSzData(Query(r, HKEY_LOCAL_MACHINE, key, "ProductName").data),
              "Windows 7 Professional");
    // Values only Windows 10 has are gone.
    EXPECT_EQ(Query(r, HKEY_LOCAL_MACHINE, key, "CurrentMajorVersionNumber").rc,
              ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(Query(r, HKEY_LOCAL_MACHINE, key, "DisplayVersion").rc, ERROR_FILE_NOT_FOUND);
    // The folder layout stays as created.
    EXPECT_EQ(reopened->config().layout, FolderLayout::Vista);

    // To a 32-bit version: the (x86) values go.
    reopened->setVersionProfile(*FindVersionProfile("winxp"));
    // isX64 follows the new profile immediately, without reopening.
    EXPECT_FALSE(reopened->isX64());
    EXPECT_EQ(Query(reopened->registry(), HKEY_LOCAL_MACHINE, regpath::kWindowsCurrentVersion,
                    "ProgramFilesDir (x86)")
                  .rc,
              ERROR_FILE_NOT_FOUND);

    // To the 9x family: its version values, and none of NT's left behind.
    reopened->setVersionProfile(*FindVersionProfile("win98"));
    // Switching to win98 writes the 9x version string under Windows\CurrentVersion and removes
    // NT-only values such as CurrentBuild.
    EXPECT_EQ(ReadSzData(Query(reopened->registry(), HKEY_LOCAL_MACHINE,
                               regpath::kWindowsCurrentVersion, "VersionNumber")
                             .data),
              "4.10.1998");
    EXPECT_EQ(Query(reopened->registry(), HKEY_LOCAL_MACHINE, key, "CurrentBuild").rc,
              ERROR_FILE_NOT_FOUND);
    EXPECT_TRUE(reopened->token().isAdminGroupMember()); // no tokens on the 9x family
}

// A non-elevated win10 user is not an admin, and its admin group is deny-only. HKLM and the
// Windows folder refuse writes, while HKCU allows them. setElevated grants both and is saved to
// machine.ini.
TEST(Machine, TokenDecidesRights) {
    TempFolder dir;
    auto m = Machine::open(dir.path(), MachineOptions{"win10", false, "User"});
    EXPECT_FALSE(m->token().isUserAnAdmin());
    EXPECT_FALSE(m->token().isAdminGroupMember()); // deny-only under UAC

    RegKey key;
    EXPECT_EQ(m->registry().createKey(HKEY_LOCAL_MACHINE, "SOFTWARE\\Test", KEY_ALL_ACCESS, key),
              ERROR_ACCESS_DENIED);
    EXPECT_EQ(m->registry().createKey(HKEY_CURRENT_USER, "Software\\Test", KEY_ALL_ACCESS, key),
              ERROR_SUCCESS);
    EXPECT_FALSE(m->files().createDirectory("C:\\Windows\\Mine"));
    // A refused createDirectory returns false and leaves ERROR_ACCESS_DENIED as the last error.
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);

    m->setElevated(true);
    EXPECT_TRUE(m->token().isAdminGroupMember());
    EXPECT_EQ(m->registry().createKey(HKEY_LOCAL_MACHINE, "SOFTWARE\\Test", KEY_ALL_ACCESS, key),
              ERROR_SUCCESS);
    EXPECT_TRUE(m->files().createDirectory("C:\\Windows\\Mine"));
    // A fresh open reads the elevated flag back from the saved config.
    EXPECT_TRUE(Machine::open(dir.path())->config().elevated);
}

// XP has no UAC, so an admin-group member writes HKLM without elevation. The 9x family has no
// tokens, so the user counts as admin.
TEST(Machine, AdminWithoutUserAccountControlHasFullRights) {
    TempFolder dir;
    auto xp = Machine::open(dir.path() / "xp", MachineOptions{"winxp", false, "User"});
    EXPECT_TRUE(xp->token().isAdminGroupMember());
    RegKey key;
    EXPECT_EQ(xp->registry().createKey(HKEY_LOCAL_MACHINE, "SOFTWARE\\Test", KEY_ALL_ACCESS, key),
              ERROR_SUCCESS);
    auto me = Machine::open(dir.path() / "me", MachineOptions{"winme", false, "User"});
    EXPECT_TRUE(me->token().isUserAnAdmin()); // no tokens on the 9x family
}

// A delayed move is recorded in PendingFileRenameOperations under HKLM. Without HKLM write rights
// it fails with ERROR_ACCESS_DENIED and records nothing.
TEST(Machine, DeleteAtRestartIsRecordedOnlyWithTheRightToWriteHklm) {
    TempFolder dir;
    auto m = Machine::open(dir.path(), MachineOptions{"win10", false, "User"});
    // Writes the files straight on the host through hostPath, so no machine access check applies.
    std::ofstream(HostOf(*m, "C:\\Users\\User\\a.txt")) << "a";
    std::ofstream(HostOf(*m, "C:\\Users\\User\\b.txt")) << "b";

    // An empty target means delete at restart.
    EXPECT_FALSE(m->files().moveFileEx("C:\\Users\\User\\a.txt", "", MOVEFILE_DELAY_UNTIL_REBOOT));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_TRUE(PendingFileRenameStrings(m->registry()).empty());

    m->setElevated(true);
    ASSERT_TRUE(m->files().moveFileEx("C:\\Users\\User\\a.txt", "", MOVEFILE_DELAY_UNTIL_REBOOT));
    ASSERT_TRUE(m->files().moveFileEx("C:\\Users\\User\\b.txt", "C:\\Users\\User\\c.txt",
                                      MOVEFILE_DELAY_UNTIL_REBOOT));
    EXPECT_EQ(
        PendingFileRenameStrings(m->registry()),
        (std::vector<std::string>{"\\??\\C:\\Users\\User\\a.txt", "",
                                  "\\??\\C:\\Users\\User\\b.txt", "\\??\\C:\\Users\\User\\c.txt"}));
    Value raw = Query(m->registry(), HKEY_LOCAL_MACHINE, regpath::kSessionManager,
                      regpath::kPendingFileRenameOperations);
    EXPECT_EQ(raw.type, REG_MULTI_SZ);
    // The data uses two bytes per character: 't' is followed by its zero high byte, then a
    // two-byte string terminator and a two-byte list terminator.
    EXPECT_TRUE(
        raw.data.ends_with(std::string("t\0\0\0\0\0", 6))); // "t", its null, the list's null
}
