// machine.ini reading and writing.
#include "platform/machine/MachineConfig.h"
#include "platform/machine/MachineError.h"
#include "tests/support/TempFolder.h"

#include <fstream>
#include <gtest/gtest.h>

using namespace platform;
using test_support::TempFolder;

// Writes non-default values into every field, reads the file back and compares. The " A " service
// pack of win98se checks that leading and trailing blanks survive the ini round trip.
TEST(MachineConfig, RoundTripsEveryField) {
    TempFolder dir;
    MachineConfig c;
    c.applyProfile(*FindVersionProfile("win98se")); // a service-pack text with blanks
    c.layout = FolderLayout::Win9x;
    c.userName = "Bob";
    c.userSid = "S-1-5-21-1-2-3-1001";
    c.computerName = "BOX";
    c.elevated = true;
    c.adminGroup = false;
    c.ansiCodePage = 1250;
    // Only D: is added here. The C: drive comes by default with the relative folder drive_c, so
    // two drives are read back. A relative folder resolves under the machine folder, while an
    // absolute one is used as it stands.
    c.drives.push_back({'D', "/srv/data"});
    c.write(dir.path() / "machine.ini");

    MachineConfig r = MachineConfig::Read(dir.path() / "machine.ini");
    EXPECT_EQ(r.profile, "win98se");
    EXPECT_EQ(r.versionText(), "4.10.2222");
    EXPECT_EQ(r.servicePack, " A ");
    EXPECT_EQ(r.versionRecord().build, c.versionProfile().record.build);
    EXPECT_EQ(r.layout, FolderLayout::Win9x);
    EXPECT_EQ(r.userName, "Bob");
    EXPECT_EQ(r.userSid, "S-1-5-21-1-2-3-1001");
    EXPECT_EQ(r.computerName, "BOX");
    EXPECT_TRUE(r.elevated);
    EXPECT_FALSE(r.adminGroup);
    EXPECT_EQ(r.ansiCodePage, 1250);
    ASSERT_EQ(r.drives.size(), 2u);
    EXPECT_EQ(MachineConfig::DriveHostFolder(dir.path(), r.drives[0]), dir.path() / "drive_c");
    EXPECT_EQ(MachineConfig::DriveHostFolder(dir.path(), r.drives[1]), "/srv/data");
}

TEST(MachineConfig, HandWrittenValuesOverrideTheProfile) {
    TempFolder dir;
    // Uses CRLF line ends, a ; comment, and a section and key spelled in a different case from
    // what write produces. The profile name is read back in lower case. Version, the empty
    // ServicePack and X64 replace the win7 profile's own values.
    std::ofstream(dir.path() / "machine.ini") << "; comment\r\n[machine]\r\nprofile=WIN7\r\n"
                                                 "Version=6.1.7600\r\nServicePack=\r\nX64=0\r\n";
    MachineConfig c = MachineConfig::Read(dir.path() / "machine.ini");
    VersionRecord r = c.versionRecord();
    EXPECT_EQ(c.profile, "win7");
    EXPECT_EQ(r.build, 7600u);
    EXPECT_EQ(r.csdVersion, "");
    EXPECT_EQ(r.servicePackMajor, 0);
    EXPECT_FALSE(c.x64);
    ASSERT_EQ(c.drives.size(), 1u); // the C: drive by default
    EXPECT_EQ(c.drives[0].folder, "drive_c");
}

TEST(MachineConfig, MalformedValuesAreErrors) {
    TempFolder dir;
    // Each text holds one bad value: an unknown profile, a version with only two parts, a boolean
    // written as yes, an unknown layout, or a drive name longer than one letter.
    for (const char* text :
         {"[Machine]\nProfile=win12\n", "[Machine]\nVersion=10.0\n", "[Machine]\nElevated=yes\n",
          "[Machine]\nLayout=mac\n", "[Drives]\nCC=x\n"}) {
        std::ofstream(dir.path() / "machine.ini") << text;
        EXPECT_THROW(MachineConfig::Read(dir.path() / "machine.ini"), EMachineError) << text;
    }
    // A missing file is an error too, not an empty default config.
    EXPECT_THROW(MachineConfig::Read(dir.path() / "missing.ini"), EMachineError);
}
