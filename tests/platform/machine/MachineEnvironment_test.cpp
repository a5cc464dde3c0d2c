// The environment a machine's processes see, built from its registry.
#include "platform/machine/Machine.h"
#include "platform/machine/RegistryPaths.h"
#include "platform/registry/RegValueData.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

using namespace platform;
using test_support::TempFolder;

// A new win10 machine for user ann. Its environment, built from the registry, holds the user's own
// folders, the system-wide values, and values derived from the machine, such as COMPUTERNAME and
// HOMEDRIVE plus HOMEPATH split out of the profile folder.
TEST(MachineEnvironment, Windows10UserSeesSystemUserAndDerivedValues) {
    TempFolder dir;
    auto m = Machine::open(dir.path(), MachineOptions{"win10", false, "ann"});
    // A reference to the machine's own environment, read row by row below.
    Environment& env = m->environment();
    struct Row {
        const char* name;
        const char* value;
    };
    // Each row is compared with get, which ignores case, so the spellings here need not match how
    // the variables are stored.
    for (Row row : {Row{"USERNAME", "ann"},
                    Row{"USERPROFILE", "C:\\Users\\ann"},
                    Row{"APPDATA", "C:\\Users\\ann\\AppData\\Roaming"},
                    Row{"LOCALAPPDATA", "C:\\Users\\ann\\AppData\\Local"},
                    Row{"TEMP", "C:\\Users\\ann\\AppData\\Local\\Temp"},
                    Row{"TMP", "C:\\Users\\ann\\AppData\\Local\\Temp"},
                    Row{"HOMEDRIVE", "C:"},
                    Row{"HOMEPATH", "\\Users\\ann"},
                    Row{"SystemRoot", "C:\\Windows"},
                    Row{"windir", "C:\\Windows"},
                    Row{"SystemDrive", "C:"},
                    Row{"ProgramFiles", "C:\\Program Files"},
                    Row{"ProgramFiles(x86)", "C:\\Program Files (x86)"},
                    Row{"ProgramW6432", "C:\\Program Files"},
                    Row{"CommonProgramFiles", "C:\\Program Files\\Common Files"},
                    Row{"ProgramData", "C:\\ProgramData"},
                    Row{"ALLUSERSPROFILE", "C:\\ProgramData"},
                    Row{"PUBLIC", "C:\\Users\\Public"},
                    Row{"OS", "Windows_NT"},
                    Row{"PROCESSOR_ARCHITECTURE", "AMD64"},
                    Row{"ComSpec", "C:\\Windows\\system32\\cmd.exe"},
                    Row{"COMPUTERNAME", m->computerName().c_str()}})
        EXPECT_EQ(env.get(row.name), row.value) << row.name;
    // The user's Path follows the system's.
    EXPECT_EQ(env.get("Path"), "C:\\Windows\\system32;C:\\Windows;C:\\Windows\\System32\\Wbem;"
                               "C:\\Windows\\System32\\WindowsPowerShell\\v1.0\\;"
                               "C:\\Users\\ann\\AppData\\Local\\Microsoft\\WindowsApps;");
    // Expansion goes through the machine's environment, and the name lookup ignores case, so
    // %AppData% finds APPDATA.
    EXPECT_EQ(m->expandEnvironmentStrings("%AppData%\\Mozilla"),
              "C:\\Users\\ann\\AppData\\Roaming\\Mozilla");
}

TEST(MachineEnvironment, FollowsTheRegistryAndVersion) {
    TempFolder dir;
    auto m = Machine::open(dir.path() / "10", MachineOptions{"win10", false, "ann"});
    RegKey key;
    ASSERT_EQ(
        m->registry().createKey(HKEY_CURRENT_USER, regpath::kUserEnvironment, KEY_ALL_ACCESS, key),
        0u);
    // A REG_EXPAND_SZ user value is expanded against the other variables, so %SystemDrive%\T
    // becomes C:\T.
    ASSERT_EQ(key.setValue("TEMP", REG_EXPAND_SZ, MakeSzData("%SystemDrive%\\T")), 0u);
    // A DWORD under the same key is skipped, because only string values become variables.
    ASSERT_EQ(key.setValue("Odd", REG_DWORD, MakeDwordData(1)), 0u);
    // The environment is rebuilt so the two values just written to the registry are read in.
    m->rebuildEnvironment();
    EXPECT_EQ(m->environment().get("TEMP"), "C:\\T");
    EXPECT_FALSE(m->environment().get("Odd")); // only string values are variables
    // TEMP changed but TMP did not, and tempPath returns TMP with a trailing backslash.
    EXPECT_EQ(m->tempPath(), "C:\\Users\\ann\\AppData\\Local\\Temp\\"); // TMP comes first

    // The XP profile uses the Documents and Settings layout. It has no LOCALAPPDATA and no x86
    // Program Files variable, and it reports an x86 processor.
    auto xp = Machine::open(dir.path() / "xp", MachineOptions{"winxp", false, "ann"});
    EXPECT_EQ(xp->environment().get("TEMP"),
              "C:\\Documents and Settings\\ann\\Local Settings\\Temp");
    EXPECT_FALSE(xp->environment().get("LOCALAPPDATA"));
    EXPECT_FALSE(xp->environment().get("ProgramFiles(x86)"));
    EXPECT_EQ(xp->environment().get("PROCESSOR_ARCHITECTURE"), "x86");

    // The 9x family names its folder in upper case and defines no OS variable.
    auto me = Machine::open(dir.path() / "me", MachineOptions{"winme", false, "ann"});
    EXPECT_EQ(me->environment().get("windir"), "C:\\WINDOWS");
    EXPECT_FALSE(me->environment().get("OS"));
}
