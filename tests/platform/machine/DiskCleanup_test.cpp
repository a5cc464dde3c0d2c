// The machine's disk clean-up program on a fresh elevated machine: a stored profile cleans
// exactly the categories it marks, by their folders, masks and flags; links are not followed;
// CleanMgr.exe is on every new machine and runs on its own opening of the machine.
#include "platform/errors/WinError.h"
#include "platform/machine/BuiltInPrograms.h"
#include "platform/machine/DiskCleanup.h"
#include "platform/machine/RegistryPaths.h"
#include "tests/support/TestMachine.h"

#include <filesystem>
#include <gtest/gtest.h>

using namespace platform;

namespace {

// Each test gets a fresh elevated test machine. Its Explorer cache folder, error-report folders
// and Windows folder hold files that the categories should or should not match.
class DiskCleanup : public ::testing::Test {
protected:
    // Paths are expanded through the machine's own environment, so they follow its user and
    // layout. Each folder mixes matches with near misses: iconcache_32.db next to the thumbcache
    // files, a Keep folder next to the report folders, and notes.log next to setupact.log.
    void SetUp() override {
        explorer = machine.expandEnvironmentStrings("%LOCALAPPDATA%\\Microsoft\\Windows\\Explorer");
        wer = machine.expandEnvironmentStrings("%ProgramData%\\Microsoft\\Windows\\WER");
        for (const std::string& file :
             {explorer + "\\thumbcache_32.db", explorer + "\\thumbcache_idx.db",
              explorer + "\\iconcache_32.db", wer + "\\ReportQueue\\R1\\report.wer",
              wer + "\\ReportQueue\\R1\\memory.hdmp", wer + "\\ReportArchive\\old.wer",
              wer + "\\Keep\\other.wer", machine.windowsDirectory() + "\\setupact.log",
              machine.windowsDirectory() + "\\notes.log"})
            test.writeFile(file, "x");
    }
    // Writes the numbered StateFlags value of one category key under the volume-caches key. As the
    // first test shows, 2 selects the category for that profile and 0 leaves it out.
    void mark(const std::string& category, uint32_t profile, uint32_t value) {
        test.setDword(HKEY_LOCAL_MACHINE, std::string(regpath::kVolumeCaches) + "\\" + category,
                      StateFlagsValueName(profile), value);
    }
    // A path counts as present when the machine's file layer can resolve it for reading.
    bool exists(const std::string& path) {
        return machine.files().resolve(path, Access::Read).has_value();
    }

    // Declared before machine, which binds a reference to it. Members are built in declaration
    // order, so swapping these two lines would bind machine to an object not yet constructed.
    test_support::TestMachine test{{.elevated = true}};
    Machine& machine = test.machine();
    std::string explorer, wer;
};

TEST_F(DiskCleanup, CleansExactlyTheMarkedCategories) {
    // The profile number is zero-padded to four digits: 7 becomes 0007, while 3762 already has
    // four.
    EXPECT_EQ(StateFlagsValueName(7), "StateFlags0007");
    EXPECT_EQ(StateFlagsValueName(3762), "StateFlags3762");
    mark("Thumbnail Cache", 7, 2);
    mark("Windows Error Reporting Files", 7, 2);
    mark("Setup Log Files", 7, 0);
    mark("Setup Log Files", 8, 2); // another profile

    // Only Thumbnail Cache and Windows Error Reporting Files have StateFlags0007=2, which gives 2
    // categories. The 5 files are the two thumbcache files plus report.wer, memory.hdmp and
    // old.wer.
    const DiskCleanupResult result = RunStoredCleanupProfile(machine, 7);
    EXPECT_EQ(result.categories, 2);
    EXPECT_EQ(result.filesDeleted, 5);
    EXPECT_FALSE(exists(explorer + "\\thumbcache_32.db"));
    EXPECT_FALSE(exists(explorer + "\\thumbcache_idx.db"));
    // The thumbnail category's masks do not match iconcache_32.db.
    EXPECT_TRUE(exists(explorer + "\\iconcache_32.db"));
    EXPECT_FALSE(exists(wer + "\\ReportQueue\\R1")); // emptied subfolders go
    EXPECT_TRUE(exists(wer + "\\ReportQueue"));      // the category's folder stays
    EXPECT_FALSE(exists(wer + "\\ReportArchive\\old.wer"));
    // Keep is not among the error-report category's folders, so its .wer file survives.
    EXPECT_TRUE(exists(wer + "\\Keep\\other.wer"));
    // Setup Log Files is marked 0 for profile 7 and 2 only for profile 8, so this run skips it.
    EXPECT_TRUE(exists(machine.windowsDirectory() + "\\setupact.log"));
}

TEST_F(DiskCleanup, FlagsAttributesAgeAndLinks) {
    const std::string key = std::string(regpath::kVolumeCaches) + "\\Custom";
    const std::string folder = "C:\\Custom";
    // The plain StateFlags value, here 0, is what makes the key a category at all. Selection for
    // profile 1 comes from the numbered value on the next line.
    test.setDword(HKEY_LOCAL_MACHINE, key, "StateFlags", 0);
    test.setDword(HKEY_LOCAL_MACHINE, key, StateFlagsValueName(1), 2);
    // Folders are separated by |, and the second one does not exist. The run still cleans the
    // first folder, as the checks below show.
    test.setString(HKEY_LOCAL_MACHINE, key, kCleanupFolderValue, "%SystemDrive%\\Custom|C:\\None");
    test.setString(HKEY_LOCAL_MACHINE, key, kCleanupFileListValue, "*.tmp|*.old");
    // kCleanReadOnly lets ro.tmp be deleted. No flag covers hidden files, so hidden.tmp stays.
    // Without kRemoveEmptyFolders, the emptied sub folder stays too.
    test.setDword(HKEY_LOCAL_MACHINE, key, kCleanupFlagsValue, kCleanSubfolders | kCleanReadOnly);
    test.setDword(HKEY_LOCAL_MACHINE, key, kCleanupLastAccessValue, 5);
    for (const char* name :
         {"a.tmp", "b.old", "c.txt", "ro.tmp", "hidden.tmp", "recent.tmp", "sub\\d.tmp"})
        test.writeFile(folder + "\\" + name, "x");
    test.writeFile("C:\\Elsewhere\\e.tmp", "x");
    for (const char* name : {"a.tmp", "b.old", "c.txt", "ro.tmp", "hidden.tmp", "sub\\d.tmp"})
        test.setLastAccess(folder + "\\" + name, 10);
    test.setLastAccess("C:\\Elsewhere\\e.tmp", 10);
    ASSERT_TRUE(machine.files().setFileAttributes(folder + "\\ro.tmp", FILE_ATTRIBUTE_READONLY));
    ASSERT_TRUE(machine.files().setFileAttributes(folder + "\\hidden.tmp", FILE_ATTRIBUTE_HIDDEN));
    // Creates a directory link on the host from the Custom folder to Elsewhere. e.tmp matches
    // *.tmp and is as old as the deleted files, so its survival shows the walk does not follow
    // links.
    std::filesystem::create_directory_symlink(
        *machine.files().resolve("C:\\Elsewhere", Access::Read),
        *machine.files().resolve(folder, Access::Read) + "/link");

    const DiskCleanupResult result = RunStoredCleanupProfile(machine, 1);
    // c.txt fails both masks, hidden.tmp is hidden, and recent.tmp never had its access time set
    // back, so the LastAccess value of 5 keeps it.
    EXPECT_EQ(result.filesDeleted, 4); // a.tmp, b.old, ro.tmp, sub\d.tmp
    for (const char* gone : {"a.tmp", "b.old", "ro.tmp", "sub\\d.tmp"})
        EXPECT_FALSE(exists(folder + "\\" + gone)) << gone;
    for (const char* kept : {"c.txt", "hidden.tmp", "recent.tmp"})
        EXPECT_TRUE(exists(folder + "\\" + kept)) << kept;
    EXPECT_TRUE(exists(folder + "\\sub")); // without kRemoveEmptyFolders
    EXPECT_TRUE(exists("C:\\Elsewhere\\e.tmp"));
    EXPECT_TRUE(exists(folder + "\\link"));

    // Without "StateFlags" the key is no category.
    RegKey category;
    ASSERT_EQ(machine.registry().openKey(HKEY_LOCAL_MACHINE, key, KEY_ALL_ACCESS, category),
              ERROR_SUCCESS);
    ASSERT_EQ(category.deleteValue("StateFlags"), ERROR_SUCCESS);
    // The numbered StateFlags0001=2 value is still there, yet no category runs once the plain
    // value is gone.
    EXPECT_EQ(RunStoredCleanupProfile(machine, 1).categories, 0);
    EXPECT_TRUE(exists(folder + "\\c.txt"));
}

// The program file exists as soon as the machine is created. Started with /sagerun:N, it runs
// stored profile N, and here 3762 marks only Thumbnail Cache.
TEST_F(DiskCleanup, CleanupProgramOnEveryNewMachine) {
    const std::string program = machine.systemDirectory() + "\\" + kCleanupProgramName;
    EXPECT_TRUE(machine.files().fileExists(program));
    mark("Thumbnail Cache", 3762, 2);
    std::unique_ptr<RunningProgram> running =
        StartBuiltInProgram(machine, program, " /sagerun:3762");
    ASSERT_TRUE(running);
    // wait blocks until the run ends. After that, running() is false and an exit code of 0 is
    // expected.
    running->wait();
    EXPECT_FALSE(running->running());
    EXPECT_EQ(running->exitCode(), 0u);
    EXPECT_FALSE(exists(explorer + "\\thumbcache_32.db"));
    EXPECT_TRUE(exists(explorer + "\\iconcache_32.db"));

    // A file that exists and starts with MZ but is no built-in program gets null and
    // ERROR_BAD_EXE_FORMAT. A missing path gets null and ERROR_FILE_NOT_FOUND.
    test.writeFile("C:\\Other.exe", "MZ");
    EXPECT_FALSE(StartBuiltInProgram(machine, "C:\\Other.exe", ""));
    EXPECT_EQ(GetLastError(), ERROR_BAD_EXE_FORMAT);
    EXPECT_FALSE(StartBuiltInProgram(machine, "C:\\Missing.exe", ""));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

} // namespace
