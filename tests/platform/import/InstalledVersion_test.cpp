// The version of an imported installation picks the nearest profile of its kind.
#include "platform/import/InstalledVersion.h"
#include "tests/platform/import/support/ImportFixtures.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

namespace {

using namespace platform;
using namespace import_testing;

// Each row is one installation: the values written under the CurrentVersion key, the
// ProductOptions type if any, and the profile name and describe() text expected when they are read
// back.
struct VersionCase {
    std::vector<RegValue> currentVersion;
    const char* productType; // ProductOptions, or null
    const char* profile;
    const char* text; // describe()
};

// The rows cover major and minor DWORDs that win over a "6.3" CurrentVersion string (row two reads
// as 10.0), CurrentBuild as well as CurrentBuildNumber, and build 26100 picking win11 although
// ProductName says Windows 10. They also cover servers told apart by InstallationType or by
// ProductType, and a version with no profile (4.9) or no values at all, both of which fall back to
// win10 with "not found".
TEST(InstalledVersion, NearestProfileOfTheSameKind) {
    const std::vector<VersionCase> cases = {
        {{{"CurrentVersion", REG_SZ, Sz("5.1")},
          {"CurrentBuildNumber", REG_SZ, Sz("2600")},
          {"CSDVersion", REG_SZ, Sz("Service Pack 2")}},
         nullptr,
         "winxp",
         "5.1.2600 (winxp)"},
        {{{"CurrentVersion", REG_SZ, Sz("6.3")},
          {"CurrentMajorVersionNumber", REG_DWORD, Dword(10)},
          {"CurrentMinorVersionNumber", REG_DWORD, Dword(0)},
          {"CurrentBuild", REG_SZ, Sz("19041")}},
         "WinNT",
         "win10",
         "10.0.19041 (win10)"},
        {{{"CurrentMajorVersionNumber", REG_DWORD, Dword(10)},
          {"CurrentMinorVersionNumber", REG_DWORD, Dword(0)},
          {"CurrentBuildNumber", REG_SZ, Sz("26100")},
          {"ProductName", REG_SZ, Sz("Windows 10 Pro")}},
         nullptr,
         "win11",
         "10.0.26100 (win11, Windows 10 Pro)"},
        {{{"CurrentVersion", REG_SZ, Sz("6.3")},
          {"CurrentBuildNumber", REG_SZ, Sz("9600")},
          {"InstallationType", REG_SZ, Sz("Server")}},
         nullptr,
         "win2012r2",
         "6.3.9600 (win2012r2)"},
        {{{"CurrentVersion", REG_SZ, Sz("6.1")}, {"CurrentBuildNumber", REG_SZ, Sz("7600")}},
         "ServerNT",
         "win2008r2",
         "6.1.7600 (win2008r2)"},
        // A server of a version that has only a workstation profile keeps its server type.
        {{{"CurrentMajorVersionNumber", REG_DWORD, Dword(10)},
          {"CurrentMinorVersionNumber", REG_DWORD, Dword(0)},
          {"CurrentBuildNumber", REG_SZ, Sz("17763")}},
         "LanmanNT",
         "win10",
         "10.0.17763 (win10)"},
        {{{"CurrentVersion", REG_SZ, Sz("4.9")}},
         nullptr,
         "win10",
         "not found; the machine is win10"},
        {{}, nullptr, "win10", "not found; the machine is win10"},
    };
    // A fresh temporary registry per row keeps values from an earlier row out of the next reading.
    for (const VersionCase& c : cases) {
        test_support::TempFolder temp;
        Registry registry((temp.path() / "r.db").string(), RegistryIdentity{"", true});
        RegKey key;
        // An ASSERT here returns from the whole test body, so a failed create ends all the
        // remaining rows, not just this one.
        ASSERT_EQ(registry.createKey(HKEY_LOCAL_MACHINE,
                                     "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion",
                                     KEY_ALL_ACCESS, key),
                  0u);
        for (const RegValue& v : c.currentVersion)
            key.setValue(v.name, v.type, v.data);
        // ProductOptions is created only when the row names a type, so null rows test detection
        // from the CurrentVersion values alone.
        if (c.productType) {
            RegKey options;
            ASSERT_EQ(registry.createKey(HKEY_LOCAL_MACHINE,
                                         "SYSTEM\\CurrentControlSet\\Control\\ProductOptions",
                                         KEY_ALL_ACCESS, options),
                      0u);
            options.setValue("ProductType", REG_SZ, Sz(c.productType));
        }
        const InstalledVersion v = ReadInstalledVersion(registry);
        // The streamed text labels a failing row, since every row runs inside one test.
        EXPECT_EQ(v.profile->name, c.profile) << c.text;
        EXPECT_EQ(v.describe(), c.text);

        // applyTo must copy the chosen profile into an empty config; LanmanNT rows must also get
        // the domain-controller type, and the winxp row must get its service pack string and the
        // XP folder layout.
        MachineConfig config;
        v.applyTo(config);
        EXPECT_EQ(config.profile, c.profile);
        if (c.productType && std::string(c.productType) == "LanmanNT") {
            EXPECT_EQ(config.productType, VER_NT_DOMAIN_CONTROLLER) << c.text;
        }
        if (std::string(c.profile) == "winxp") {
            EXPECT_EQ(config.servicePack, "Service Pack 2");
            EXPECT_EQ(config.layout, FolderLayout::WinXP);
        }
    }
}

} // namespace
