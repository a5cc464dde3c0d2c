// tralvine-plugin machine import and export-hives, run as a separate program: machines made
// from a Wine prefix, from an installation's hives and from an NTFS disk image, and a run for
// real on such a machine.
#include "tests/cli/support/CliProcess.h"
#include "tests/support/NtfsImages.h"
#include "tests/support/TempFolder.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using Result = cli_testing::CliResult;

// Creates missing parent folders, then writes the text in binary mode, so the bytes land unchanged
// with no newline translation.
void Write(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

using cli_testing::ReadAll;

// Every entry below a folder with its bytes, in order.
std::string Listing(const fs::path& folder) {
    // Keyed in a std::map by path relative to folder, so the listing is sorted by name whatever
    // order the iterator visits entries. Folders show as "<folder>", so adding an empty folder
    // also changes the listing.
    std::map<std::string, std::string> entries;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        entries[entry.path().lexically_relative(folder).string()] =
            entry.is_regular_file() ? ReadAll(entry.path()) : "<folder>";
    std::string listing;
    for (const auto& [name, bytes] : entries)
        listing += name + "\n" + bytes + "\n";
    return listing;
}

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

class MachineImportCli : public ::testing::Test {
protected:
    // The program runs in scratch_; the machines, prefixes, installations and images a test builds
    // lie under work_ and are named through path().
    Result run(const std::vector<std::string>& args) {
        return cli_testing::RunCli(scratch_.path(), args);
    }
    fs::path path(const char* name) const { return work_.path() / name; }
    // A Windows 7 machine of the user Kim whose HKCU\Software\Vendor holds Mine = "yes".
    void MakeMachineWithValue(const char* name) {
        // An ASSERT in a void helper only returns from the helper, so callers wrap the call in
        // ASSERT_NO_FATAL_FAILURE to stop the test.
        ASSERT_EQ(
            run({"machine", "init", path(name).string(), "--user", "Kim", "--os", "win7"}).status,
            0);
        ASSERT_EQ(run({"reg", "add", "HKCU\\Software\\Vendor", "/v", "Mine", "/d", "yes", "/f",
                       "--machine", path(name).string()})
                      .status,
                  0);
    }
    // The imported machine holds the source's value, and a real run deletes its file.
    void ExpectImportedValueAndRealRun(const char* machine = "m") {
        Result query = run({"reg", "query", "HKCU\\Software\\Vendor", "/v", "Mine", "--machine",
                            path(machine).string()});
        EXPECT_TRUE(Contains(query.out, "REG_SZ    yes")) << query.out << query.err;
        // old.tmp on the machine's C: drive came from the source's Data folder. The plug-in's mask
        // C:\Data\*.tmp matches it, and the run with --real must delete it.
        EXPECT_TRUE(fs::exists(path(machine) / "drive_c/Data/old.tmp"));
        Result ran = cli_testing::RunPlugin(
            scratch_.path(), path(machine),
            "[1]\nName=Weg\nAction1=file|delete|C:\\Data\\*.tmp|++\n", {"--real"});
        EXPECT_EQ(ran.status, 0) << ran.out;
        EXPECT_FALSE(fs::exists(path(machine) / "drive_c/Data/old.tmp"));
    }

    // A prefix with a registry value, a user and a file a plug-in can delete.
    void makePrefix() {
        Write(path("prefix") / "system.reg",
              "WINE REGISTRY Version 2\n"
              ";; All keys relative to \\\\Machine\n\n"
              "[Software\\\\Microsoft\\\\Windows NT\\\\CurrentVersion\\\\ProfileList\\\\"
              "S-1-5-21-0-0-0-1000] 1700000000\n"
              "\"ProfileImagePath\"=\"C:\\\\users\\\\pat\"\n\n"
              "[Software\\\\Vendor] 1700000000\n"
              "\"Answer\"=dword:0000002a\n");
        Write(path("prefix") / "user.reg",
              "WINE REGISTRY Version 2\n"
              ";; All keys relative to \\\\User\\\\S-1-5-21-0-0-0-1000\n"
              "\n[Software\\\\Vendor] 1700000000\n"
              "\"Mine\"=\"yes\"\n");
        // Becomes C:\Data\old.tmp on the imported machine.
        Write(path("prefix") / "drive_c/Data/old.tmp", "old");
        // The profile folder named by ProfileImagePath.
        fs::create_directories(path("prefix") / "drive_c/users/pat");
    }

    test_support::TempFolder scratch_;
    test_support::TempFolder work_;
};

// Each case is a usage error: no source, two sources at once, no machine folder, or
// --profiles-only with --windows.
TEST_F(MachineImportCli, WrongCommandLinesExit64) {
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"machine", "import", path("m").string()},
             {"machine", "import", path("m").string(), "--wine", "a", "--windows", "b"},
             {"machine", "import", "--wine", path("prefix").string()},
             {"machine", "import", path("m").string(), "--windows", "b", "--profiles-only"},
         }) {
        Result r = run(args);
        EXPECT_EQ(r.status, 64) << r.err;
        EXPECT_FALSE(r.err.empty());
    }
}

TEST_F(MachineImportCli, ImportedWinePrefixRunsForRealWithoutTouchingThePrefix) {
    makePrefix();
    Result imported =
        run({"machine", "import", path("m").string(), "--wine", path("prefix").string()});
    ASSERT_EQ(imported.status, 0) << imported.err;
    EXPECT_TRUE(Contains(imported.out, "User:           pat (S-1-5-21-0-0-0-1000)"))
        << imported.out;
    // The copy summary counts the prefix's drive files, and old.tmp is the only one.
    EXPECT_TRUE(Contains(imported.out, "copy (1 files")) << imported.out;

    ExpectImportedValueAndRealRun();
    // The real run deleted only the machine's copy; the prefix's own file still holds its content.
    EXPECT_EQ(ReadAll(path("prefix") / "drive_c/Data/old.tmp"), "old");
}

// A machine's hives laid out as an installation come back as a machine of the same user.
TEST_F(MachineImportCli, ExportedHivesImportAsAWindowsInstallation) {
    ASSERT_NO_FATAL_FAILURE(MakeMachineWithValue("a"));
    // export-hives writes the hives into this folder, which is laid out like an installation's
    // config folder under root.
    const fs::path config = path("root") / "Windows/System32/config";
    Result exported = run({"machine", "export-hives", path("a").string(), config.string()});
    ASSERT_EQ(exported.status, 0) << exported.err;
    EXPECT_TRUE(Contains(exported.out, (config / "NTUSER.DAT").string() + ": ")) << exported.out;
    EXPECT_TRUE(Contains(exported.out, "values from HKEY_LOCAL_MACHINE\\SOFTWARE")) << exported.out;
    fs::create_directories(path("root") / "Users/Kim");
    // An installation keeps the user's NTUSER.DAT in the profile folder, so it is moved from
    // config to Users/Kim.
    fs::rename(config / "NTUSER.DAT", path("root") / "Users/Kim/NTUSER.DAT");

    Write(path("root") / "Data/old.tmp", "old");
    // Taken after the last change to root, so any write by the import shows up as a difference.
    const std::string rootBefore = Listing(path("root"));

    // --user given as kim, in lower case, still finds Kim's profile, as the value check below
    // shows.
    Result imported = run({"machine", "import", path("b").string(), "--windows",
                           path("root").string(), "--user", "kim"});
    ASSERT_EQ(imported.status, 0) << imported.err;
    EXPECT_TRUE(Contains(imported.out, "Version:        6.1.7601 (win7")) << imported.out;
    ExpectImportedValueAndRealRun("b");
    // The installation is read, never written.
    EXPECT_EQ(Listing(path("root")), rootBefore);

    // A missing source machine fails with status 1, and the output folder is not made.
    Result noMachine = run({"machine", "export-hives", path("none").string(), path("o").string()});
    EXPECT_EQ(noMachine.status, 1);
    EXPECT_FALSE(fs::exists(path("o")));
}

// The hives of a machine and a file on an NTFS volume behind an MBR: the machine made from the
// disk image runs a plug-in for real, and the image stays as it was.
TEST_F(MachineImportCli, DiskImageBecomesAMachineThatRunsForReal) {
    // Building an NTFS volume needs outside tools; when MissingTools names any, the test is
    // skipped with that text.
    if (const std::string missing = ntfs_testing::MissingTools(); !missing.empty())
        GTEST_SKIP() << missing;
    ASSERT_NO_FATAL_FAILURE(MakeMachineWithValue("a"));
    ASSERT_EQ(run({"machine", "export-hives", path("a").string(), path("hives").string()}).status,
              0);
    const fs::path volume = path("volume.raw");
    ntfs_testing::MakeNtfsVolume(volume);
    {
        ntfs_testing::NtfsVolumeWriter writer(volume);
        for (const char* hive : {"SOFTWARE", "SYSTEM", "DEFAULT"})
            writer.copy(path("hives") / hive, std::string("Windows\\System32\\config\\") + hive);
        writer.copy(path("hives") / "NTUSER.DAT", "Users\\Kim\\NTUSER.DAT");
        writer.file("Data\\old.tmp", "old");
    }
    const fs::path disk = path("disk.img");
    // One partition holding the volume, which the import reports as partition 1.
    ntfs_testing::WriteMbrDisk(disk, {{volume}});
    const std::string before = ReadAll(disk);

    Result imported = run({"machine", "import", path("m").string(), "--image", disk.string()});
    ASSERT_EQ(imported.status, 0) << imported.err;
    EXPECT_TRUE(Contains(imported.out, "extracted from image " + disk.string() + " (partition 1)"))
        << imported.out;
    EXPECT_TRUE(Contains(imported.out, "User:           Kim")) << imported.out;
    ExpectImportedValueAndRealRun();
    EXPECT_EQ(ReadAll(disk), before);

    // 1 << 20 = 1048576 zero bytes hold no partition or volume. The import fails with status 1,
    // names the image and leaves no machine folder.
    Write(path("zeros.img"), std::string(1 << 20, '\0'));
    Result refused = run({"machine", "import", path("z").string(), "--image",
                          path("zeros.img").string(), "--profiles-only"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_TRUE(Contains(refused.err, path("zeros.img").string())) << refused.err;
    EXPECT_FALSE(fs::exists(path("z")));
}

TEST_F(MachineImportCli, FailuresNameTheFileAndLeaveNoMachine) {
    // An empty folder is not a prefix: the error names the system.reg it lacks, and m is not
    // created.
    fs::create_directories(path("empty"));
    Result r = run({"machine", "import", path("m").string(), "--wine", path("empty").string()});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(Contains(r.err, (path("empty") / "system.reg").string())) << r.err;
    EXPECT_FALSE(fs::exists(path("m")));
}

} // namespace
