/*
 * Tests how the machine's file system keeps Windows attributes and times on host files. Read-only
 * becomes the write permission bits, and the other attributes are stored as text in the
 * user.DOSATTRIB extended attribute. File times convert between FILETIME and timespec.
 * TempMachineFolder provides the host folder behind drive C, with hostC to name files in it.
 */
#include "platform/errors/WinError.h"
#include "support/TempMachineFolder.h"

#include <sys/stat.h>
#include <sys/xattr.h>

using namespace platform;
using platform::testing::TempMachineFolder;

using Attributes = TempMachineFolder;

TEST_F(Attributes, ReadOnlyIsThePermissionBitsTheRestIsStored) {
    writeHostFile(hostC("f.txt"), "x");
    ASSERT_EQ(mkdir(hostC("dir").c_str(), 0755), 0);
    auto fs = makeFileSystem();
    // Paths match regardless of case.
    EXPECT_EQ(fs->getFileAttributes("C:\\F.TXT"), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(fs->getFileAttributes("C:\\dir"), FILE_ATTRIBUTE_DIRECTORY);

    ASSERT_TRUE(fs->setFileAttributes("C:\\f.txt", FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN |
                                                       FILE_ATTRIBUTE_SYSTEM |
                                                       FILE_ATTRIBUTE_ARCHIVE));
    struct stat st;
    ASSERT_EQ(stat(hostC("f.txt").c_str(), &st), 0);
    // 0222 covers the write bits of owner, group and others, and setting read-only clears all
    // three.
    EXPECT_EQ(st.st_mode & 0222, 0u);
    char stored[32] = {};
    // Reading at most sizeof stored - 1 bytes leaves a zero byte at the end, so EXPECT_STREQ gets
    // a terminated string.
    ASSERT_GT(getxattr(hostC("f.txt").c_str(), "user.DOSATTRIB", stored, sizeof stored - 1), 0);
    EXPECT_STREQ(stored, "0x26"); // hidden, system, archive; read-only lives in the mode
    EXPECT_EQ(fs->getFileAttributes("c:\\f.txt"), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN |
                                                      FILE_ATTRIBUTE_SYSTEM |
                                                      FILE_ATTRIBUTE_ARCHIVE);

    ASSERT_TRUE(fs->setFileAttributes("C:\\f.txt", FILE_ATTRIBUTE_NORMAL));
    EXPECT_EQ(fs->getFileAttributes("C:\\f.txt"), FILE_ATTRIBUTE_NORMAL);
    ASSERT_EQ(stat(hostC("f.txt").c_str(), &st), 0);
    // Clearing read-only gives the owner write permission again.
    EXPECT_NE(st.st_mode & S_IWUSR, 0u);

    // A folder's read-only bit does not take its write permission away.
    ASSERT_TRUE(fs->setFileAttributes("C:\\dir", FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN));
    EXPECT_EQ(fs->getFileAttributes("C:\\dir"),
              FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN);
    ASSERT_EQ(stat(hostC("dir").c_str(), &st), 0);
    EXPECT_NE(st.st_mode & S_IWUSR, 0u);

    // Text written by other tools in the same form is read.
    ASSERT_EQ(setxattr(hostC("f.txt").c_str(), "user.DOSATTRIB", "0x2", 4, 0), 0); // with its NUL
    EXPECT_EQ(fs->getFileAttributes("C:\\f.txt"), FILE_ATTRIBUTE_HIDDEN);
}

TEST_F(Attributes, MissingObjectsAnswerInvalidAttributes) {
    auto fs = makeFileSystem();
    // Resetting first means the codes checked below can only come from these calls.
    SetLastError(0);
    EXPECT_EQ(fs->getFileAttributes("C:\\nothing.txt"), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    // A missing parent folder gives PATH_NOT_FOUND instead of FILE_NOT_FOUND.
    EXPECT_EQ(fs->getFileAttributes("C:\\no\\thing.txt"), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
    EXPECT_FALSE(fs->setFileAttributes("C:\\nothing.txt", FILE_ATTRIBUTE_HIDDEN));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    // The drive root always reads as a folder.
    EXPECT_EQ(fs->getFileAttributes("C:\\"), FILE_ATTRIBUTE_DIRECTORY);
}

TEST_F(Attributes, TimesRoundTripAsFileTimes) {
    writeHostFile(hostC("t.txt"), "x");
    auto fs = makeFileSystem();
    FileTimes before;
    ASSERT_TRUE(fs->getFileTimes("C:\\T.txt", before));
    struct stat st;
    ASSERT_EQ(stat(hostC("t.txt").c_str(), &st), 0);
    EXPECT_EQ(before.lastWrite, FileTimeFromTimespec(st.st_mtim));
    // A file whose creation time was never set still reports a non-zero one.
    EXPECT_GT(before.creation, 0u);

    // 2001-02-03 04:05:06.7 UTC and two other moments, each to 100 ns.
    const FILETIME written = 126256311067000000ULL + 1;
    const FILETIME accessed = 130000000000000000ULL + 12;
    const FILETIME created = 120000000000000000ULL + 123;
    ASSERT_TRUE(fs->setFileTimes("C:\\t.txt", created, accessed, written));
    FileTimes after;
    ASSERT_TRUE(fs->getFileTimes("C:\\t.txt", after));
    EXPECT_EQ(after.lastWrite, written);
    EXPECT_EQ(after.lastAccess, accessed);
    EXPECT_EQ(after.creation, created);

    // Only the given times change.
    ASSERT_TRUE(fs->setFileTimes("C:\\t.txt", std::nullopt, std::nullopt, written + 10'000'000));
    ASSERT_TRUE(fs->getFileTimes("C:\\t.txt", after));
    EXPECT_EQ(after.lastWrite, written + 10'000'000);
    EXPECT_EQ(after.lastAccess, accessed);

    EXPECT_EQ(FileTimeFromTimespec(timespec{0, 0}), 116444736000000000ULL); // 1970 in 1601 units
    // Converting to timespec and back returns the same FILETIME, so the 100 ns precision survives.
    const timespec back = TimespecFromFileTime(written);
    EXPECT_EQ(FileTimeFromTimespec(back), written);
}
