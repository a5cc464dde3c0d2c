/*
 * Tests the special-folder layer against a simulated machine: the CSIDL name table, refresh and
 * validation in TPRSpecialFolderInfo, directory helpers under two Windows profiles, the shell
 * folder lookup, the registry Shell Folders lookup and known-folder paths. Each test builds its
 * own TestMachine, sometimes with an OS profile, and hands its Machine to the code under test.
 * CountingFolderInfo wraps Refresh so a test can see how often the shell is queried.
 */
#include "platform/machine/Csidl.h"
#include "platform/registry/RegValueData.h"
#include "system/PRDirectories.h"
#include "system/uGetKnownFolderPath.h"
#include "tests/support/TestMachine.h"

#include <gtest/gtest.h>
#include <set>

using namespace platform;
using SystemTestMachine = test_support::TestMachine;
using test_support::WithProfile;

namespace {

// Registry path, under HKEY_CURRENT_USER, of the values that GetShellFolderFromRegistry reads by
// the names in ShellFolderValueNames.
constexpr const char* kShellFolders =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";

// Counts how often the shell is asked.
class CountingFolderInfo : public TPRSpecialFolderInfo {
public:
    using TPRSpecialFolderInfo::TPRSpecialFolderInfo;
    // Counts before delegating. The setter test relies on SetFolderID reaching this override
    // through the virtual call.
    void Refresh() override {
        ++refreshes;
        TPRSpecialFolderInfo::Refresh();
    }
    int refreshes = 0;
};

} // namespace

TEST(SpecialFolderNames, NamesAndNumbersAreUniqueAndFoundIgnoringCase) {
    std::set<int> ids;
    std::set<std::string_view> names;
    // Every row's name must map back to its number, and every number must be valid. Both sets must
    // reach 58 entries, so there are 58 distinct numbers and 58 distinct names.
    for (const SpecialFolderName& row : SpecialFolderNames) {
        ids.insert(row.id);
        names.insert(row.name);
        EXPECT_EQ(SpecialFolderIDFromName(row.name), row.id);
        EXPECT_TRUE(IsValidSpecialFolderID(row.id));
    }
    EXPECT_EQ(ids.size(), 58u);
    EXPECT_EQ(names.size(), 58u);
    EXPECT_EQ(SpecialFolderIDFromName("csidl_appdata"), 26);
    EXPECT_EQ(SpecialFolderIDFromName("CSIDL_MYDOCUMENTS"), 12);
    // Lookup ignores case but not surrounding blanks, and an unknown name gives -1. Neither 60 nor
    // -1 is a valid number.
    EXPECT_EQ(SpecialFolderIDFromName("CSIDL_NONE"), -1);
    EXPECT_EQ(SpecialFolderIDFromName(" CSIDL_APPDATA"), -1);
    EXPECT_FALSE(IsValidSpecialFolderID(60));
    EXPECT_FALSE(IsValidSpecialFolderID(-1));
}

TEST(TPRSpecialFolderInfo, DescribesTheDesktopWhenNew) {
    SystemTestMachine host;
    TPRSpecialFolderInfo info(host.machine());
    // A new object already describes CSIDL_DESKTOP, with its path and display name filled, before
    // any setter is called.
    EXPECT_EQ(info.FolderID(), CSIDL_DESKTOP);
    EXPECT_TRUE(info.IsSupported());
    EXPECT_FALSE(info.IsVirtual());
    EXPECT_EQ(info.Path(), "C:\\Users\\User\\Desktop");
    EXPECT_FALSE(info.DisplayName().empty());
}

TEST(TPRSpecialFolderInfo, FolderIdSetterRefreshesOnlyOnChangeAndRefusesUnknownNumbers) {
    SystemTestMachine host;
    CountingFolderInfo info(host.machine());
    // Setting the current number again must not refresh. A real change refreshes once and reads
    // the new path in the same call.
    info.SetFolderID(CSIDL_DESKTOP);
    EXPECT_EQ(info.refreshes, 0);

    info.SetFolderID(CSIDL_APPDATA);
    EXPECT_EQ(info.refreshes, 1);
    EXPECT_EQ(info.Path(), "C:\\Users\\User\\AppData\\Roaming");

    // An unknown number throws EPRShellFolders before anything changes: the number, the path and
    // the refresh count stay as they were.
    try {
        info.SetFolderID(60);
        FAIL() << "60 is no special folder number";
    } catch (const EPRShellFolders& e) {
        EXPECT_STREQ(e.what(), "Invalid special folder ID");
    }
    EXPECT_EQ(info.FolderID(), CSIDL_APPDATA);
    EXPECT_EQ(info.Path(), "C:\\Users\\User\\AppData\\Roaming");
    EXPECT_EQ(info.refreshes, 1);
}

TEST(TPRSpecialFolderInfo, VirtualAndUnsupportedFolders) {
    SystemTestMachine host;
    TPRSpecialFolderInfo info(host.machine());
    // A virtual folder counts as supported and has a display name but no file-system path.
    info.SetFolderID(CSIDL_DRIVES);
    EXPECT_TRUE(info.IsSupported());
    EXPECT_TRUE(info.IsVirtual());
    EXPECT_EQ(info.Path(), "");
    EXPECT_FALSE(info.DisplayName().empty());

    // Windows XP's shell does not know the Vista-era number.
    SystemTestMachine xp(WithProfile("winxp"));
    TPRSpecialFolderInfo old(xp.machine());
    // A number the shell does not know is neither supported nor virtual, and both its path and its
    // display name are empty.
    old.SetFolderID(CSIDL_COMPUTERSNEARME);
    EXPECT_FALSE(old.IsSupported());
    EXPECT_FALSE(old.IsVirtual());
    EXPECT_EQ(old.Path(), "");
    EXPECT_EQ(old.DisplayName(), "");
}

TEST(SystemDirectories, PerWindowsVersion) {
    struct Case {
        const char* profile;
        const char* windows;
        const char* system;
        const char* temp;
        const char* appData;
    };
    // Each profile has its own casing and layout. Temp and application-data paths end in a
    // backslash while the Windows and system directories do not, and both spellings of each helper
    // must agree.
    const Case cases[] = {
        {"win10", "C:\\Windows", "C:\\Windows\\System32", "C:\\Users\\User\\AppData\\Local\\Temp\\",
         "C:\\Users\\User\\AppData\\Roaming\\"},
        {"winxp", "C:\\WINDOWS", "C:\\WINDOWS\\system32",
         "C:\\Documents and Settings\\User\\Local Settings\\Temp\\",
         "C:\\Documents and Settings\\User\\Application Data\\"},
    };
    for (const Case& c : cases) {
        SystemTestMachine host(WithProfile(c.profile));
        Machine& m = host.machine();
        EXPECT_EQ(GetWindowsDir(m), c.windows) << c.profile;
        EXPECT_EQ(GetSystemDir(m), c.system) << c.profile;
        EXPECT_EQ(GetSystemDirectoryPath(m), c.system) << c.profile;
        EXPECT_EQ(GetTempDir(m), c.temp) << c.profile;
        EXPECT_EQ(GetTempDirectoryPath(m), c.temp) << c.profile;
        EXPECT_EQ(GetAppDataFolder(m), c.appData) << c.profile;
        EXPECT_EQ(GetShellFolderPath(m, CSIDL_APPDATA), c.appData) << c.profile;
    }
}

TEST(GetShellFolderPath, EmptyUnlessTheShellAnswersOk) {
    SystemTestMachine host;
    Machine& m = host.machine();
    // A folder that does not exist yet: S_FALSE.
    ASSERT_TRUE(m.files().removeDirectory("C:\\Users\\User\\Favorites"));
    EXPECT_EQ(GetShellFolderPath(m, CSIDL_FAVORITES), "");
    EXPECT_EQ(GetShellFolderPath(m, CSIDL_DRIVES), ""); // virtual
    EXPECT_EQ(GetShellFolderPath(m, 60), "");           // unknown number
    EXPECT_EQ(GetShellFolderPath(m, CSIDL_WINDOWS), "C:\\Windows\\");
}

TEST(GetShellFolderFromRegistry, AddsOneBackslashAndSwallowsFailures) {
    SystemTestMachine host;
    // Index 8 is checked against its name first, so the numeric indices used below address the
    // value names written here.
    ASSERT_EQ(ShellFolderValueNames[8], "Local AppData");
    host.setString(HKEY_CURRENT_USER, kShellFolders, "Local AppData", "C:\\Local");
    host.setString(HKEY_CURRENT_USER, kShellFolders, "Cache", "C:\\Cache\\");
    host.setRegistryValue(HKEY_CURRENT_USER, kShellFolders, "Cookies", REG_DWORD, MakeDwordData(1));
    host.setString(HKEY_CURRENT_USER, kShellFolders, "History", "");
    Machine& m = host.machine();
    // A missing trailing backslash is added and an existing one is not doubled. A REG_DWORD value,
    // an empty string, a name with no value and -1 all give an empty string rather than an error.
    EXPECT_EQ(GetShellFolderFromRegistry(m, 8), "C:\\Local\\");
    EXPECT_EQ(GetShellFolderFromRegistry(m, 1), "C:\\Cache\\");
    EXPECT_EQ(GetShellFolderFromRegistry(m, 3), ""); // wrong data type
    EXPECT_EQ(GetShellFolderFromRegistry(m, 7), ""); // empty stays empty
    EXPECT_EQ(GetShellFolderFromRegistry(m, 18), "");
    EXPECT_EQ(GetShellFolderFromRegistry(m, -1), "");

    // The value is deleted through a full-rights registry view. The empty result afterwards shows
    // that each call reads the registry anew instead of keeping the earlier answer.
    RegKey key;
    auto registry = m.registry().withFullRights();
    ASSERT_EQ(registry->openKey(HKEY_CURRENT_USER, kShellFolders, KEY_ALL_ACCESS, key), 0u);
    ASSERT_EQ(key.deleteValue("Local AppData"), 0u);
    EXPECT_EQ(GetShellFolderFromRegistry(m, 8), "");
}

TEST(GetKnownFolderPath, PlaceholderBeforeVista) {
    std::string path = "previous";
    SystemTestMachine xp(WithProfile("winxp"));
    // Before Vista the call fails and overwrites the caller's text with a fixed placeholder.
    EXPECT_FALSE(GetKnownFolderPath(xp.machine(), FOLDERID_LocalAppData, path));
    EXPECT_EQ(path, "((0888");

    SystemTestMachine win10;
    EXPECT_TRUE(GetKnownFolderPath(win10.machine(), FOLDERID_LocalAppData, path));
    EXPECT_EQ(path, "C:\\Users\\User\\AppData\\Local");
    EXPECT_TRUE(GetKnownFolderPath(win10.machine(), FOLDERID_Downloads, path));
    EXPECT_EQ(path, "C:\\Users\\User\\Downloads");
    // A GUID the shell does not know.
    EXPECT_FALSE(
        GetKnownFolderPath(win10.machine(), "{00000000-0000-0000-0000-000000000001}", path));
    EXPECT_EQ(path, "");
    // Resetting path shows that the second failure clears the text itself, instead of the test
    // only seeing the empty value left by the first.
    path = "previous";
    EXPECT_FALSE(GetKnownFolderPath(win10.machine(), "not a guid", path));
    EXPECT_EQ(path, "");
}
