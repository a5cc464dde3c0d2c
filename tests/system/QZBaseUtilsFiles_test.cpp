/*
 * Checks the file helpers of QZBaseUtils against test machines: wildcard expansion, recursive and
 * masked searches, directory listing, sizes on disk, sizes by last access age, symbolic links and
 * the logon name. The FileHelpers suite shares one machine whose tree is built once, so its tests
 * only read. The other tests build their own machine because they set access times, add links or
 * need a user name. Results are sorted before they are compared, so listing order plays no part.
 */
#include "system/QZBaseUtils.h"
#include "tests/support/TestMachine.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

using SystemTestMachine = test_support::TestMachine;

namespace {

std::vector<std::string> Sorted(std::vector<std::string> paths) {
    std::sort(paths.begin(), paths.end());
    return paths;
}

// Takes only each item's text from the list.
std::vector<std::string> Sorted(const TStringList& list) {
    std::vector<std::string> paths;
    for (const TStringList::Item& item : list)
        paths.push_back(item.text);
    return Sorted(std::move(paths));
}

// C:\t\a\x.TXT  C:\t\a\y.log  C:\t\b\z.txt  C:\t\b\sub\w.txt  C:\t\c\  C:\t\root.txt
class FileHelpers : public ::testing::Test {
protected:
    // One machine serves every test of the suite, created before the first and deleted after the
    // last, so no test here may change its files.
    static void SetUpTestSuite() {
        host_ = new SystemTestMachine();
        host_->writeFile("C:\\t\\a\\x.TXT", "12345");
        host_->writeFile("C:\\t\\a\\y.log", "1234567890");
        host_->writeFile("C:\\t\\b\\z.txt", std::string(20, 'z'));
        host_->writeFile("C:\\t\\b\\sub\\w.txt", std::string(40, 'w'));
        host_->makeFolder("C:\\t\\c");
        host_->writeFile("C:\\t\\root.txt", "r");
    }
    static void TearDownTestSuite() {
        delete host_;
        host_ = nullptr;
    }
    platform::Machine& machine() { return host_->machine(); }
    static SystemTestMachine* host_;
};
SystemTestMachine* FileHelpers::host_ = nullptr;

} // namespace

TEST_F(FileHelpers, ExpandWildcardPathNamesEveryExistingMatch) {
    using V = std::vector<std::string>;
    // A wildcard component names only folders: C:\t\* gives a, b and c but not root.txt.
    const std::pair<const char*, V> cases[] = {
        {"C:\\t\\*", {"C:\\t\\a", "C:\\t\\b", "C:\\t\\c"}},
        {"C:\\t\\*\\sub", {"C:\\t\\b\\sub"}},
        {"C:\\t\\b*", {"C:\\t\\b"}},
        {"C:\\T\\A", {"C:\\T\\A"}}, // no wildcard: the path as written, when it exists
        {"C:\\t\\", {"C:\\t\\"}},   // trailing backslash kept
        {"C:\\t\\a\\nothing", {}},
        {"C:\\t\\missing\\*", {}}, // listing a missing folder fails: nothing at all
        {"C:\\t\\*\\missing\\*", {}},
        {"nothere\\*", {}}, // a relative first component that is no folder
        {"Q:\\t", {}},
        {"", {}},
    };
    for (const auto& [path, expected] : cases)
        EXPECT_EQ(Sorted(ExpandWildcardPath(machine(), path)), expected) << path;
}

TEST_F(FileHelpers, ExpandDirectoryMaskRaisesForAMissingFolder) {
    // The mask is applied inside each listed folder: a has no subfolder, b has sub.
    EXPECT_EQ(Sorted(ExpandDirectoryMask(machine(), {"C:\\t\\a", "C:\\t\\b"}, "*")),
              std::vector<std::string>{"C:\\t\\b\\sub"});
    // Unlike ExpandWildcardPath, a missing folder raises here.
    EXPECT_THROW(ExpandDirectoryMask(machine(), {"C:\\t\\missing"}, "*"), EDirectoryListingError);
    // Only existing folders remain; a file and an absent path are dropped.
    EXPECT_EQ(KeepExistingDirectories(machine(), {"C:\\t\\c", "C:\\t\\root.txt", "C:\\none"}),
              std::vector<std::string>{"C:\\t\\c"});
}

TEST_F(FileHelpers, FindFilesRecursiveAddsAndCounts) {
    TStringList top;
    int count = 1; // the count goes on from the caller's value
    // With the trailing backslash and no recursion only root.txt is found, and count goes from 1
    // to 2.
    EXPECT_TRUE(FindFilesRecursive(machine(), "C:\\t\\", count, top, false));
    EXPECT_EQ(count, 2);
    EXPECT_EQ(Sorted(top), std::vector<std::string>{"C:\\t\\root.txt"});

    TStringList all;
    count = 0;
    // Without the trailing backslash and with recursion, all five files come back with full paths;
    // the empty folder c adds none.
    EXPECT_TRUE(FindFilesRecursive(machine(), "C:\\t", count, all, true));
    EXPECT_EQ(count, 5);
    EXPECT_EQ(Sorted(all), (std::vector<std::string>{"C:\\t\\a\\x.TXT", "C:\\t\\a\\y.log",
                                                     "C:\\t\\b\\sub\\w.txt", "C:\\t\\b\\z.txt",
                                                     "C:\\t\\root.txt"}));
}

TEST_F(FileHelpers, FindFilesByMasksComparesInLowerCase) {
    struct Case {
        const char* masks;
        bool recurse;
        std::vector<std::string> files;
    };
    // Masks are split at ';' with spaces round them and matched without regard to case; ? takes
    // one character, so root.txt fails ?.txt, and [xy] is a set.
    const Case cases[] = {
        {"*.txt; *.LOG",
         true,
         {"C:\\t\\a\\x.TXT", "C:\\t\\a\\y.log", "C:\\t\\b\\sub\\w.txt", "C:\\t\\b\\z.txt",
          "C:\\t\\root.txt"}},
        {"?.txt", true, {"C:\\t\\a\\x.TXT", "C:\\t\\b\\sub\\w.txt", "C:\\t\\b\\z.txt"}},
        {"[xy].*", true, {"C:\\t\\a\\x.TXT", "C:\\t\\a\\y.log"}},
        {"*.txt", false, {"C:\\t\\root.txt"}},
        {"", true, {}}, // no masks: every file removed
    };
    for (const Case& c : cases) {
        TStringList list;
        int count = 0;
        EXPECT_TRUE(FindFilesByMasks(machine(), "C:\\t", c.masks, count, list, c.recurse));
        EXPECT_EQ(Sorted(list), c.files) << c.masks;
        // The count equals the number of files listed, starting from 0.
        EXPECT_EQ(count, static_cast<int>(c.files.size())) << c.masks;
    }
}

TEST_F(FileHelpers, ListDirectoryFiltersByAttributes) {
    TStringList files;
    // Attribute 0 lists files only, by bare name; root.txt is the single file at the top.
    EXPECT_TRUE(ListDirectory(machine(), "C:\\t\\*", 0, files, false));
    EXPECT_EQ(Sorted(files), std::vector<std::string>{"root.txt"});

    TStringList entries;
    // With the directory attribute folders are listed too, and true as the last argument gives
    // full paths.
    EXPECT_TRUE(
        ListDirectory(machine(), "C:\\t\\*", platform::FILE_ATTRIBUTE_DIRECTORY, entries, true));
    EXPECT_EQ(Sorted(entries),
              (std::vector<std::string>{"C:\\t\\a", "C:\\t\\b", "C:\\t\\c", "C:\\t\\root.txt"}));

    TStringList none;
    // No match and a missing folder both answer false.
    EXPECT_FALSE(ListDirectory(machine(), "C:\\t\\*.zzz", 0, none, false));
    EXPECT_FALSE(ListDirectory(machine(), "C:\\t\\missing\\*", 0, none, false));
    // An empty folder lists only "." and "..": found, nothing added.
    EXPECT_TRUE(
        ListDirectory(machine(), "C:\\t\\c\\*", platform::FILE_ATTRIBUTE_DIRECTORY, none, false));
    EXPECT_EQ(none.Count(), 0);
}

TEST_F(FileHelpers, FileSizeOnDiskRoundsToWholeClusters) {
    const uint32_t cluster = ClusterSize(machine(), 'C');
    ASSERT_GT(cluster, 1u);
    // Without rounding the size is the byte count, 1 for root.txt.
    EXPECT_EQ(FileSizeOnDisk(machine(), "C:\\t\\root.txt", false), 1u);
    EXPECT_EQ(FileSizeOnDisk(machine(), "C:\\t\\root.txt", true), cluster);
    // 10 bytes still fit in one cluster.
    EXPECT_EQ(FileSizeOnDisk(machine(), "C:\\t\\a\\y.log", true), cluster);
    // A missing file and an empty path give 0.
    EXPECT_EQ(FileSizeOnDisk(machine(), "C:\\t\\missing.txt", true), 0u);
    EXPECT_EQ(FileSizeOnDisk(machine(), "", true), 0u);
    EXPECT_EQ(ClusterSize(machine(), 'Q'), 0u); // no such drive
}

TEST(FolderSizeByAge, SumsFilesAccessedBeforeTheCutoffDay) {
    SystemTestMachine host;
    host.writeFile("C:\\age\\old.bin", std::string(100, 'o'));
    host.writeFile("C:\\age\\sub\\older.bin", std::string(1000, 'o'));
    host.writeFile("C:\\age\\new.bin", std::string(10, 'n'));
    // Sizes 100, 1000 and 10 bytes, last accessed 10, 30 and 0 days ago.
    host.setLastAccess("C:\\age\\old.bin", 10);
    host.setLastAccess("C:\\age\\sub\\older.bin", 30);
    host.setLastAccess("C:\\age\\new.bin", 0);

    // With cutoff 5, old (10 days) and older (30 days) count: 100 + 1000 = 1100; cutoff 0 counts
    // even the file accessed now.
    const std::pair<int, uint64_t> cases[] = {
        {0, 1110},  // every file, at any depth
        {5, 1100},  // the two old ones
        {20, 1000}, // only the oldest
        {60, 0},
    };
    for (const auto& [days, expected] : cases) {
        uint64_t total = 7; // the sizes are added to the caller's total
        // The sum is both returned and added to total, so both equal 7 plus the expected size.
        EXPECT_EQ(FolderSizeByAge(host.machine(), "C:\\age", total, days), 7 + expected) << days;
        EXPECT_EQ(total, 7 + expected) << days;
    }
}

// Links are entries of their own: the walks list a link to a file as a file, never descend into
// a link to a folder (a loop would list its files again and again, a link elsewhere would reach
// another tree), and list no link that leads nowhere or out of the machine.
TEST(FolderWalk, LinksAreEntriesOfTheirOwn) {
    SystemTestMachine host;
    host.writeFile("C:\\T\\a.txt", "aaaa");
    host.writeFile("C:\\T\\sub\\b.txt", "bb");
    host.writeFile("C:\\Other\\elsewhere.txt", std::string(100, 'e'));
    // A host folder beside the machine's folder, reached only through the links below.
    const std::filesystem::path outside = host.folder() / "outside";
    std::filesystem::create_directories(outside);
    std::ofstream(outside / "canary.txt") << "canary";
    // Host path of C:\T; the links are made directly on the host file system.
    const std::string t = *host.machine().files().resolve("C:\\T", platform::Access::Read);
    // Links to the folder itself, to a sibling folder, to a file, to nothing, and to a folder and
    // a file outside the machine.
    for (const auto& [target, name] : std::vector<std::pair<std::string, std::string>>{
             {".", "loop"},
             {"../Other", "lnk"},
             {"a.txt", "alias.txt"},
             {"missing.txt", "dangling.txt"},
             {outside.string(), "out"},
             {(outside / "canary.txt").string(), "canary.txt"},
         })
        std::filesystem::create_symlink(target, std::filesystem::path(t) / name);

    TStringList files;
    int count = 0;
    EXPECT_TRUE(FindFilesRecursive(host.machine(), "C:\\T", count, files, true));
    // alias.txt is listed as a file; loop, lnk, out, dangling.txt and canary.txt are absent.
    EXPECT_EQ(Sorted(files),
              (std::vector<std::string>{"C:\\T\\a.txt", "C:\\T\\alias.txt", "C:\\T\\sub\\b.txt"}));
    EXPECT_EQ(count, 3);
    uint64_t total = 0;
    // alias.txt counts a.txt's 4 bytes again, 4 + 4 + 2 = 10, and the 100 bytes of elsewhere.txt
    // are not reached.
    EXPECT_EQ(FolderSizeByAge(host.machine(), "C:\\T", total, 0), 4u + 4u + 2u);
    TStringList masked;
    count = 0;
    EXPECT_TRUE(FindFilesByMasks(host.machine(), "C:\\T", "*.txt", count, masked, true));
    // The mask search counts the same three files, without the dangling or outside .txt links.
    EXPECT_EQ(count, 3);
}

TEST(GetCurrentUserName, TheMachineUsersLogonName) {
    platform::MachineOptions options;
    // The logon name comes from the machine options.
    options.userName = "Erika";
    SystemTestMachine host(options);
    EXPECT_EQ(GetCurrentUserName(host.machine()), "Erika");
}
