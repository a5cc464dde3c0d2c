/*
 * Tests directory searches on the machine's file system. It covers which names a Windows wildcard
 * mask selects regardless of case, the error each failed search sets, and the type, attributes,
 * size and times each entry reports, links included. It also covers descending into a subfolder
 * through an open listing. The fixture creates C:\Data with a subfolder Sub and six five-byte
 * files, then makes one file system for each test.
 */
#include "platform/errors/WinError.h"
#include "support/TempMachineFolder.h"

#include <algorithm>
#include <map>
#include <set>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

using namespace platform;
using platform::testing::TempMachineFolder;

class FileFind : public TempMachineFolder {
protected:
    void SetUp() override {
        TempMachineFolder::SetUp();
        ASSERT_EQ(mkdir(hostC("Data").c_str(), 0755), 0);
        ASSERT_EQ(mkdir(hostC("Data/Sub").c_str(), 0755), 0);
        for (const char* name : {"a.txt", "B.TXT", "readme", "notes.txt.bak", "x.log", "ä.doc"})
            writeHostFile(hostC("Data/") + name, "12345");
        fs_ = makeFileSystem();
    }

    // The names one search yields, sorted.
    std::set<std::string> names(const std::string& pattern) {
        // Gathers every name through findFirst and next. A failed findFirst gives an empty set,
        // and a search that ran to the end must leave ERROR_NO_MORE_FILES.
        std::set<std::string> found;
        auto search = fs_->findFirst(pattern);
        if (!search)
            return found;
        do
            found.insert(search->name());
        while (search->next());
        EXPECT_EQ(GetLastError(), ERROR_NO_MORE_FILES);
        return found;
    }

    std::unique_ptr<FileSystem> fs_;
};

TEST_F(FileFind, MasksSelectAsWindowsDoes) {
    using Names = std::set<std::string>;
    const Names all = {".",     "..",   "Sub", "a.txt", "B.TXT", "readme", "notes.txt.bak",
                       "x.log", "ä.doc"};
    EXPECT_EQ(names("C:\\data\\*"), all);
    // "*.*" selects exactly what "*" does, names without a dot included.
    EXPECT_EQ(names("C:\\DATA\\*.*"), all);
    EXPECT_EQ(names("C:\\Data\\*.txt"), (Names{"a.txt", "B.TXT"}));
    // "*." selects names without an extension, together with the folders "." and "..".
    EXPECT_EQ(names("C:\\Data\\*."), (Names{".", "..", "Sub", "readme"}));
    // "?.*" selects one-character base names such as a.txt and x.log, and also "." and "..".
    EXPECT_EQ(names("C:\\Data\\?.*"), (Names{".", "..", "a.txt", "B.TXT", "x.log", "ä.doc"}));
    // Case folding covers non-ASCII letters, so Ä finds ä.
    EXPECT_EQ(names("C:\\Data\\Ä*"), (Names{"ä.doc"}));
    // Forward slashes and ".." are resolved before matching, and the extension matches regardless
    // of case.
    EXPECT_EQ(names("C:/Data/Sub/../*.LOG"), (Names{"x.log"}));
    // A name without wildcards finds that one entry under its name on disk.
    EXPECT_EQ(names("C:\\data\\b.txt"), (Names{"B.TXT"}));
    // The drive root has no "." and "..".
    EXPECT_EQ(names("C:\\*"), (Names{"Data"}));
}

TEST_F(FileFind, FailuresAnswerTheirCodes) {
    // A missing folder, an unknown drive, or a file used as a folder gives PATH_NOT_FOUND. A mask
    // or name with no match in an existing folder gives FILE_NOT_FOUND. A UNC path gives
    // ERROR_BAD_NETPATH.
    struct {
        const char* pattern;
        uint32_t error;
    } cases[] = {
        {"C:\\Missing\\*", ERROR_PATH_NOT_FOUND},
        {"C:\\Data\\*.none", ERROR_FILE_NOT_FOUND},
        {"C:\\Data\\gone.txt", ERROR_FILE_NOT_FOUND},
        {"C:\\Data\\a.txt\\*", ERROR_PATH_NOT_FOUND},
        {"Q:\\*", ERROR_PATH_NOT_FOUND},
        {"\\\\server\\share\\*", ERROR_BAD_NETPATH},
    };
    for (const auto& c : cases) {
        // Resetting first means each checked code is the one findFirst set.
        SetLastError(0);
        EXPECT_EQ(fs_->findFirst(c.pattern), nullptr) << c.pattern;
        EXPECT_EQ(GetLastError(), c.error) << c.pattern;
    }
}

TEST_F(FileFind, EntriesCarryTypeAttributesSizeAndTimes) {
    ASSERT_TRUE(fs_->setFileAttributes("C:\\Data\\readme", FILE_ATTRIBUTE_HIDDEN));
    // Setting creation and last write, with last access left alone, lets the entry's times be
    // checked exactly.
    ASSERT_TRUE(fs_->setFileTimes("C:\\Data\\readme", 120000000000000000ULL, std::nullopt,
                                  130000000000000000ULL));
    // More extended attribute names than one listing buffer holds: the stored ones still count.
    for (int i = 0; i < 8; ++i) {
        // Each name is 112 characters long: "user.filler", one digit and 100 x's.
        const std::string name = "user.filler" + std::to_string(i) + std::string(100, 'x');
        ASSERT_EQ(setxattr(hostC("Data/a.txt").c_str(), name.c_str(), "1", 1, 0), 0);
    }
    ASSERT_TRUE(fs_->setFileAttributes("C:\\Data\\a.txt", FILE_ATTRIBUTE_SYSTEM));
    // SubLink points inside the machine and must report as a folder. "out" points at canary_,
    // outside it.
    ASSERT_EQ(symlink("Sub", hostC("Data/SubLink").c_str()), 0);
    ASSERT_EQ(symlink(canary_.c_str(), hostC("Data/out").c_str()), 0);
    int seen = 0;
    auto search = fs_->findFirst("C:\\Data\\*");
    ASSERT_TRUE(search);
    do {
        const std::string name = search->name();
        if (name == "readme") {
            EXPECT_FALSE(search->isDirectory());
            EXPECT_EQ(search->attributes(), FILE_ATTRIBUTE_HIDDEN);
            EXPECT_EQ(search->size(), 5u);
            EXPECT_EQ(search->lastWriteTime(), 130000000000000000ULL);
            EXPECT_EQ(search->creationTime(), 120000000000000000ULL);
            ++seen;
        } else if (name == "a.txt") {
            EXPECT_EQ(search->attributes(), FILE_ATTRIBUTE_SYSTEM);
            EXPECT_NE(search->creationTime(), 0u); // the birth time, or the last write
            EXPECT_NE(search->lastAccessTime(), 0u);
            ++seen;
        } else if (name == "Sub" || name == "SubLink" || name == "..") {
            EXPECT_TRUE(search->isDirectory()) << name;
            EXPECT_TRUE(search->attributes() & FILE_ATTRIBUTE_DIRECTORY) << name;
            EXPECT_EQ(search->size(), 0u);
            ++seen;
        } else if (name == "out") { // a link out of the machine: listed, never followed
            EXPECT_FALSE(search->isDirectory());
            EXPECT_EQ(search->attributes(), FILE_ATTRIBUTE_REPARSE_POINT);
            EXPECT_EQ(search->size(), 0u);
            ++seen;
        }
    } while (search->next());
    // Six entries are checked: readme, a.txt, Sub, SubLink, ".." and out. Losing any of them
    // lowers the count.
    EXPECT_EQ(seen, 6);
}

// A walk descends into a listed folder through the open listing: the same entries as a search
// by the folder's path, and nothing where the path would not lead to that folder as written.
TEST_F(FileFind, SubfolderSearchFollowsTheOpenListing) {
    writeHostFile(hostC("Data/Sub/inner.txt"), "1234567");
    ASSERT_EQ(mkdir(hostC("Data/Trail.").c_str(), 0755), 0);
    ASSERT_EQ(mkdir(hostC("Data/Swapped").c_str(), 0755), 0);
    ASSERT_EQ(mkdir(hostC("Elsewhere").c_str(), 0755), 0);

    auto search = fs_->findFirst("C:\\Data\\*");
    ASSERT_NE(search, nullptr);
    std::map<std::string, std::unique_ptr<FindSearch>> inner;
    std::set<std::string> refused;
    do {
        if (search->name() == "Swapped") { // becomes a link between the listing and the descent
            ASSERT_EQ(rename(hostC("Data/Swapped").c_str(), hostC("Data/Old").c_str()), 0);
            ASSERT_EQ(symlink("../Elsewhere", hostC("Data/Swapped").c_str()), 0);
        }
        // searchCurrentFolder opens the current entry's folder through the listing. For files, for
        // "." and "..", and for Swapped, which is a link by this time, it returns null.
        if (auto below = search->searchCurrentFolder())
            inner[search->name()] = std::move(below);
        else
            refused.insert(search->name());
    } while (search->next());

    // Only Sub is a folder that can be descended into.
    ASSERT_EQ(inner.size(), 1u);
    FindSearch& sub = *inner.at("Sub");
    std::set<std::string> found;
    do {
        found.insert(sub.name());
        if (sub.name() == "inner.txt") {
            // Entries of the inner search report their own sizes; inner.txt holds seven bytes.
            EXPECT_EQ(sub.size(), 7u);
        }
    } while (sub.next());
    // The inner search must yield exactly the names a fresh search by path finds.
    EXPECT_EQ(found, names("C:\\Data\\Sub\\*"));
    // "Trail." is no name Windows can hold: it is not listed at all.
    EXPECT_EQ(refused, (std::set<std::string>{".", "..", "Swapped", "a.txt", "B.TXT", "readme",
                                              "notes.txt.bak", "x.log", "ä.doc"}));
}
