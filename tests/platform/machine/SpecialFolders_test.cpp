// Special folders, known folders and the system folders, per Windows version.
#include "platform/errors/WinError.h"
#include "platform/machine/Csidl.h"
#include "platform/machine/KnownFolders.h"
#include "platform/machine/Machine.h"
#include "platform/registry/RegValueData.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

using namespace platform;
using test_support::TempFolder;

namespace {

class SpecialFolders : public ::testing::Test {
protected:
    // Opens a machine in its own folder under the temporary folder, named after the profile. The
    // "u" in every expected profile path below comes from these options. The vector owns each
    // machine, and earlier references stay valid until `machines_` is cleared.
    Machine& machine(const char* profile) {
        machines_.push_back(
            Machine::open(dir_.path() / profile, MachineOptions{profile, false, "u"}));
        return *machines_.back();
    }
    TempFolder dir_;
    std::vector<std::unique_ptr<Machine>> machines_;
};

// Turns a failure into "hr=<signed decimal>" so that one string comparison checks both path and
// result. Only S_OK returns the path. S_FALSE, for example, gives "hr=1".
std::string FolderPath(Machine& m, int csidl) {
    std::string path;
    int32_t hr = m.getFolderPath(csidl, path);
    return hr == S_OK ? path : "hr=" + std::to_string(hr);
}

} // namespace

TEST_F(SpecialFolders, PathsOfWindows10AndXp) {
    Machine& win10 = machine("win10");
    Machine& xp = machine("winxp");
    struct Row {
        int csidl;
        const char* win10;
        const char* xp;
    };
    // The rows show that XP answers the x86 variants with the same folders as the native ones.
    // Win10 separates them into SysWOW64 and "Program Files (x86)".
    const Row rows[] = {
        {CSIDL_DESKTOP, "C:\\Users\\u\\Desktop", "C:\\Documents and Settings\\u\\Desktop"},
        {CSIDL_APPDATA, "C:\\Users\\u\\AppData\\Roaming",
         "C:\\Documents and Settings\\u\\Application Data"},
        {CSIDL_LOCAL_APPDATA, "C:\\Users\\u\\AppData\\Local",
         "C:\\Documents and Settings\\u\\Local Settings\\Application Data"},
        {CSIDL_PERSONAL, "C:\\Users\\u\\Documents", "C:\\Documents and Settings\\u\\My Documents"},
        {CSIDL_MYPICTURES, "C:\\Users\\u\\Pictures",
         "C:\\Documents and Settings\\u\\My Documents\\My Pictures"},
        {CSIDL_INTERNET_CACHE, "C:\\Users\\u\\AppData\\Local\\Microsoft\\Windows\\INetCache",
         "C:\\Documents and Settings\\u\\Local Settings\\Temporary Internet Files"},
        {CSIDL_COOKIES, "C:\\Users\\u\\AppData\\Local\\Microsoft\\Windows\\INetCookies",
         "C:\\Documents and Settings\\u\\Cookies"},
        {CSIDL_STARTUP,
         "C:\\Users\\u\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs\\Startup",
         "C:\\Documents and Settings\\u\\Start Menu\\Programs\\Startup"},
        {CSIDL_COMMON_APPDATA, "C:\\ProgramData",
         "C:\\Documents and Settings\\All Users\\Application Data"},
        {CSIDL_COMMON_DOCUMENTS, "C:\\Users\\Public\\Documents",
         "C:\\Documents and Settings\\All Users\\Documents"},
        {CSIDL_COMMON_DESKTOPDIRECTORY, "C:\\Users\\Public\\Desktop",
         "C:\\Documents and Settings\\All Users\\Desktop"},
        {CSIDL_PROFILE, "C:\\Users\\u", "C:\\Documents and Settings\\u"},
        {CSIDL_PROFILES, "C:\\Users", "C:\\Documents and Settings"},
        {CSIDL_WINDOWS, "C:\\Windows", "C:\\WINDOWS"},
        {CSIDL_SYSTEM, "C:\\Windows\\System32", "C:\\WINDOWS\\system32"},
        {CSIDL_SYSTEMX86, "C:\\Windows\\SysWOW64", "C:\\WINDOWS\\system32"},
        {CSIDL_FONTS, "C:\\Windows\\Fonts", "C:\\WINDOWS\\Fonts"},
        {CSIDL_PROGRAM_FILES, "C:\\Program Files", "C:\\Program Files"},
        {CSIDL_PROGRAM_FILESX86, "C:\\Program Files (x86)", "C:\\Program Files"},
        {CSIDL_PROGRAM_FILES_COMMONX86, "C:\\Program Files (x86)\\Common Files",
         "C:\\Program Files\\Common Files"},
        {CSIDL_MYDOCUMENTS, "C:\\Users\\u\\Documents", "hr=-2147467259"}, // XP: virtual, E_FAIL
    };
    // Each row is checked on both machines. The CSIDL number labels any failure.
    for (const Row& row : rows) {
        EXPECT_EQ(FolderPath(win10, row.csidl), row.win10) << row.csidl;
        EXPECT_EQ(FolderPath(xp, row.csidl), row.xp) << row.csidl;
    }
}

TEST_F(SpecialFolders, FoldersAVersionDoesNotKnowAreUnsupported) {
    struct Row {
        const char* profile;
        int csidl;
    };
    // Each profile is paired with a folder it does not offer. Two bare numbers that win10 also
    // rejects are included.
    for (Row row : {Row{"win2000", CSIDL_CDBURN_AREA}, Row{"win2000", CSIDL_MYMUSIC},
                    Row{"win2000", CSIDL_MYVIDEO}, Row{"winxp", CSIDL_COMPUTERSNEARME},
                    Row{"nt4", CSIDL_LOCAL_APPDATA}, Row{"win98", CSIDL_COMMON_APPDATA},
                    Row{"win95", CSIDL_APPDATA}, Row{"win10", 60}, Row{"win10", 15}}) {
        // SCOPED_TRACE adds the profile and CSIDL to every failure inside this iteration.
        SCOPED_TRACE(std::string(row.profile) + " " + std::to_string(row.csidl));
        Machine& m = machine(row.profile);
        SpecialFolderInfo info;
        // The call answers E_INVALIDARG and leaves `info` with no path, no name and neither flag
        // set.
        EXPECT_EQ(m.getSpecialFolderLocation(row.csidl, info), E_INVALIDARG);
        EXPECT_FALSE(info.supported);
        EXPECT_TRUE(info.path.empty() && info.displayName.empty() && !info.isVirtual);
        std::string path;
        EXPECT_EQ(m.getFolderPath(row.csidl, path), E_INVALIDARG);
        // Destroys the machine before the next iteration, so at most one is open at a time. After
        // this line `m` must not be used.
        machines_.clear();
    }
}

TEST_F(SpecialFolders, VirtualFoldersHaveANameAndNoPath) {
    struct Row {
        const char* profile;
        int csidl;
        const char* name;
    };
    // Virtual folders and their display names per version: the same CSIDL_DRIVES is named
    // differently on win10, win7 and XP.
    for (Row row :
         {Row{"win10", CSIDL_DRIVES, "This PC"}, Row{"win7", CSIDL_DRIVES, "Computer"},
          Row{"winxp", CSIDL_DRIVES, "My Computer"}, Row{"win10", CSIDL_BITBUCKET, "Recycle Bin"},
          Row{"win10", CSIDL_COMPUTERSNEARME, "Network"},
          Row{"winxp", CSIDL_NETWORK, "My Network Places"},
          Row{"winxp", CSIDL_PRINTERS, "Printers and Faxes"},
          Row{"winxp", CSIDL_MYDOCUMENTS, "My Documents"}}) {
        SCOPED_TRACE(std::string(row.profile) + " " + row.name);
        Machine& m = machine(row.profile);
        SpecialFolderInfo info;
        // A virtual folder is still a successful lookup, with a name but an empty path.
        // getFolderPath, which needs a path, answers E_FAIL instead.
        ASSERT_EQ(m.getSpecialFolderLocation(row.csidl, info), S_OK);
        EXPECT_TRUE(info.supported && info.isVirtual);
        EXPECT_EQ(info.path, "");
        EXPECT_EQ(info.displayName, row.name);
        std::string path;
        EXPECT_EQ(m.getFolderPath(row.csidl, path), E_FAIL);
        machines_.clear();
    }
}

// The display name is the folder's shown name, not always the last path part. "Public Documents"
// stands for a folder named Documents, while "Roaming" is the folder's own name.
TEST_F(SpecialFolders, DesktopHasAPathAndFileFoldersTheirNames) {
    Machine& m = machine("win10");
    // The same `info` is reused across the three lookups, so each call must overwrite the fields
    // it fills.
    SpecialFolderInfo info;
    ASSERT_EQ(m.getSpecialFolderLocation(CSIDL_DESKTOP, info), S_OK);
    EXPECT_EQ(info.path, "C:\\Users\\u\\Desktop");
    EXPECT_EQ(info.displayName, "Desktop");
    EXPECT_FALSE(info.isVirtual);
    ASSERT_EQ(m.getSpecialFolderLocation(CSIDL_COMMON_DOCUMENTS, info), S_OK);
    EXPECT_EQ(info.displayName, "Public Documents");
    ASSERT_EQ(m.getSpecialFolderLocation(CSIDL_APPDATA, info), S_OK);
    EXPECT_EQ(info.displayName, "Roaming");
}

TEST_F(SpecialFolders, MissingFolderGivesSFalseUntilCreated) {
    Machine& m = machine("win10");
    ASSERT_TRUE(m.files().removeDirectory("C:\\Users\\u\\Music"));
    std::string path;
    // A missing folder gives S_FALSE but still fills in the path it would have.
    EXPECT_EQ(m.getFolderPath(CSIDL_MYMUSIC, path), S_FALSE);
    EXPECT_EQ(path, "C:\\Users\\u\\Music");
    // CSIDL_FLAG_DONT_VERIFY skips the existence check and returns S_OK for the same path.
    EXPECT_EQ(m.getFolderPath(CSIDL_MYMUSIC | CSIDL_FLAG_DONT_VERIFY, path), S_OK);
    SpecialFolderInfo info;
    // getSpecialFolderLocation treats the missing folder as an error and marks it unsupported,
    // unlike getFolderPath.
    EXPECT_EQ(m.getSpecialFolderLocation(CSIDL_MYMUSIC, info),
              HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
    EXPECT_FALSE(info.supported);

    // CSIDL_FLAG_CREATE makes the folder, and after that the plain query succeeds.
    EXPECT_EQ(m.getFolderPath(CSIDL_MYMUSIC | CSIDL_FLAG_CREATE, path), S_OK);
    EXPECT_TRUE(m.files().directoryExists("C:\\Users\\u\\Music"));
    EXPECT_EQ(m.getFolderPath(CSIDL_MYMUSIC, path), S_OK);

    // Creating follows the token's rights.
    ASSERT_EQ(m.getFolderPath(CSIDL_RESOURCES_LOCALIZED, path), S_FALSE);
    // The ASSERT above confirms the folder is absent on a fresh win10 machine, so the refusal
    // comes from the create attempt itself.
    EXPECT_EQ(m.getFolderPath(CSIDL_RESOURCES_LOCALIZED | CSIDL_FLAG_CREATE, path),
              HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED));
}

TEST_F(SpecialFolders, KnownFoldersOnWindows10) {
    Machine& m = machine("win10");
    ASSERT_TRUE(m.knownFolderApiAvailable());
    struct Row {
        const char* name;
        const char* path;
    };
    for (Row row : {Row{"FOLDERID_Downloads", "C:\\Users\\u\\Downloads"},
                    Row{"FOLDERID_LocalAppData", "C:\\Users\\u\\AppData\\Local"},
                    Row{"FOLDERID_LocalAppDataLow", "C:\\Users\\u\\AppData\\LocalLow"},
                    Row{"FOLDERID_ProgramFilesX86", "C:\\Program Files (x86)"},
                    Row{"FOLDERID_ProgramFilesCommonX64", "C:\\Program Files\\Common Files"},
                    Row{"FOLDERID_Public", "C:\\Users\\Public"},
                    Row{"FOLDERID_PublicDesktop", "C:\\Users\\Public\\Desktop"},
                    Row{"FOLDERID_PublicDocuments", "C:\\Users\\Public\\Documents"},
                    Row{"FOLDERID_RoamingAppData", "C:\\Users\\u\\AppData\\Roaming"},
                    Row{"FOLDERID_SavedSearches", "C:\\Users\\u\\Searches"}}) {
        std::string path;
        // KnownFolderGuid turns a FOLDERID name into its GUID. Each name must be known to it,
        // because the result is dereferenced.
        EXPECT_EQ(m.getKnownFolderPath(*KnownFolderGuid(row.name), path), S_OK) << row.name;
        EXPECT_EQ(path, row.path) << row.name;
    }
    std::string path;
    // Known folders without a file-system path answer E_FAIL, as virtual CSIDLs do.
    for (const char* name : {"FOLDERID_RecycleBinFolder", "FOLDERID_InternetFolder"})
        EXPECT_EQ(m.getKnownFolderPath(*KnownFolderGuid(name), path), E_FAIL) << name;
    // A well-formed GUID that names no known folder gives E_INVALIDARG.
    EXPECT_EQ(m.getKnownFolderPath(*ParseGuid("{00000000-0000-0000-0000-000000000001}"), path),
              E_INVALIDARG);
    ASSERT_TRUE(m.files().removeDirectory("C:\\Users\\u\\Searches"));
    // A missing known folder is an error here, unlike getFolderPath's S_FALSE for the same
    // situation.
    EXPECT_EQ(m.getKnownFolderPath(*KnownFolderGuid("FOLDERID_SavedSearches"), path),
              HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
}

TEST_F(SpecialFolders, KnownFoldersAreAbsentBeforeVista) {
    Machine& xp = machine("winxp");
    EXPECT_FALSE(xp.knownFolderApiAvailable());
    std::string path;
    // Before Vista the call fails as if the entry point were absent, and it leaves `path` empty.
    EXPECT_EQ(xp.getKnownFolderPath(*KnownFolderGuid("FOLDERID_RoamingAppData"), path),
              HRESULT_FROM_WIN32(ERROR_PROC_NOT_FOUND));
    EXPECT_EQ(path, "");
}

TEST_F(SpecialFolders, SixtyFourBitFoldersNeedAnX64System) {
    // Opened only to create the profile's folder and configuration, which are then changed by
    // hand.
    machine("win7");
    // A 32-bit Windows 7, written into machine.ini by hand.
    MachineConfig c = machines_.back()->config();
    c.x64 = false;
    c.write(dir_.path() / "win7" / "machine.ini");
    // Closes the machine before its configuration is read again.
    machines_.clear();
    // Opened without options, so the machine's settings come from the machine.ini written above.
    auto m = Machine::open(dir_.path() / "win7");

    std::string path;
    // Without x64 there is no 64-bit Program Files folder, so it is rejected. The x86 folder and
    // the x86 system folder fall back to the native ones.
    EXPECT_EQ(m->getKnownFolderPath(*KnownFolderGuid("FOLDERID_ProgramFilesX64"), path),
              E_INVALIDARG);
    EXPECT_EQ(m->getKnownFolderPath(*KnownFolderGuid("FOLDERID_ProgramFilesX86"), path), S_OK);
    EXPECT_EQ(path, "C:\\Program Files");
    EXPECT_EQ(FolderPath(*m, CSIDL_SYSTEMX86), "C:\\Windows\\System32");
}

TEST_F(SpecialFolders, WindowsSystemAndTemporaryFolders) {
    Machine& m = machine("win10");
    EXPECT_EQ(m.windowsDirectory(), "C:\\Windows");
    EXPECT_EQ(m.systemDirectory(), "C:\\Windows\\System32");
    // The temporary path always ends in a backslash.
    EXPECT_EQ(m.tempPath(), "C:\\Users\\u\\AppData\\Local\\Temp\\");
    // GetTempPath looks at TMP, then TEMP, then USERPROFILE, then the Windows folder.
    Environment& env = m.environment();
    env.set("TMP", "C:\\tmpdir");
    // TMP given without a trailing backslash gains one.
    EXPECT_EQ(m.tempPath(), "C:\\tmpdir\\");
    // Passing `nullopt` removes the variable, so the next source in the order is used.
    env.set("TMP", std::nullopt);
    env.set("TEMP", "C:\\tempdir\\");
    // TEMP that already ends in a backslash does not gain a second one.
    EXPECT_EQ(m.tempPath(), "C:\\tempdir\\");
    env.set("TEMP", std::nullopt);
    EXPECT_EQ(m.tempPath(), "C:\\Users\\u\\");
    env.set("USERPROFILE", std::nullopt);
    EXPECT_EQ(m.tempPath(), "C:\\Windows\\");

    Machine& me = machine("winme");
    // An ME profile uses its own upper-case system and temp folders.
    EXPECT_EQ(me.systemDirectory(), "C:\\WINDOWS\\SYSTEM");
    EXPECT_EQ(me.tempPath(), "C:\\WINDOWS\\TEMP\\");
}

// A profile whose Documents, Desktop or AppData is redirected in "User Shell Folders" (to another
// folder, with or without variables) gives the redirected place to every way of asking, the
// environment's variables included; a value that names no full path changes nothing.
TEST_F(SpecialFolders, RedirectedProfileFoldersFollowTheRegistry) {
    Machine& win10 = machine("win10");
    {
        RegKey key;
        // Redirections are written where Explorer keeps them, for the current user.
        ASSERT_EQ(win10.registry().openKey(HKEY_CURRENT_USER,
                                           "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer"
                                           "\\User Shell Folders",
                                           KEY_ALL_ACCESS, key),
                  ERROR_SUCCESS);
        // An ASSERT inside this lambda returns only from the lambda. A failed set is reported, but
        // the other values are still written.
        const auto set = [&](const char* name, uint32_t type, const std::string& text) {
            ASSERT_EQ(key.setValue(name, type, MakeSzData(text)), ERROR_SUCCESS);
        };
        set("Personal", REG_SZ, "C:\\Redirected\\Docs");
        set("Desktop", REG_EXPAND_SZ, "%USERPROFILE%\\Cloud\\Desktop\\");
        set("AppData", REG_EXPAND_SZ, "C:\\Roaming");
        set("My Music", REG_SZ, "relative\\music");
    }
    // Without these folders the lookups would answer S_FALSE, and FolderPath would give "hr=1"
    // instead of the path.
    for (const char* folder :
         {"C:\\Redirected\\Docs", "C:\\Users\\u\\Cloud\\Desktop", "C:\\Roaming"})
        ASSERT_TRUE(win10.files().forceDirectories(folder)) << folder;
    // Rebuilds the variables so that %APPDATA% reflects the redirection.
    win10.rebuildEnvironment();

    EXPECT_EQ(FolderPath(win10, CSIDL_PERSONAL), "C:\\Redirected\\Docs");
    // The value is expanded with %USERPROFILE% and loses its trailing backslash.
    EXPECT_EQ(FolderPath(win10, CSIDL_DESKTOPDIRECTORY), "C:\\Users\\u\\Cloud\\Desktop");
    EXPECT_EQ(FolderPath(win10, CSIDL_APPDATA), "C:\\Roaming");
    // "relative\\music" is not a full path, so the default Music folder stands. DONT_VERIFY makes
    // the answer independent of whether that folder exists.
    EXPECT_EQ(FolderPath(win10, CSIDL_MYMUSIC | CSIDL_FLAG_DONT_VERIFY), "C:\\Users\\u\\Music");
    std::string known;
    ASSERT_EQ(win10.getKnownFolderPath(*KnownFolderGuid("FOLDERID_Documents"), known), S_OK);
    EXPECT_EQ(known, "C:\\Redirected\\Docs");
    SpecialFolderInfo info;
    ASSERT_EQ(win10.getSpecialFolderLocation(CSIDL_DESKTOPDIRECTORY, info), S_OK);
    EXPECT_EQ(info.path, "C:\\Users\\u\\Cloud\\Desktop");
    // The redirected AppData also reaches the environment. LOCALAPPDATA was not redirected, so it
    // keeps its default.
    EXPECT_EQ(win10.expandEnvironmentStrings("%APPDATA%"), "C:\\Roaming");
    EXPECT_EQ(win10.expandEnvironmentStrings("%LOCALAPPDATA%"), "C:\\Users\\u\\AppData\\Local");
}
