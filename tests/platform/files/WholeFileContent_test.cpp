// Whole-file reading and writing (the INI and preference files): a size limit on reading, a
// rewrite that keeps the file's identity as Windows keeps it, and what is no regular file
// refused at once by reading, writing and copying.
#include "platform/errors/WinError.h"
#include "support/TempMachineFolder.h"

#include <sys/stat.h>

using namespace platform;
using platform::testing::TempMachineFolder;

namespace {

class WholeFileContent : public TempMachineFolder {
protected:
    void SetUp() override {
        TempMachineFolder::SetUp();
        writeHostFile(hostC("file.txt"), "12345");
        files_ = makeFileSystem();
    }
    std::unique_ptr<FileSystem> files_;
};

TEST_F(WholeFileContent, ReadsUpToTheLimit) {
    std::string bytes;
    EXPECT_TRUE(files_->readFile("C:\\file.txt", bytes, 5));
    EXPECT_EQ(bytes, "12345");
    EXPECT_FALSE(files_->readFile("C:\\file.txt", bytes, 4));
    EXPECT_EQ(GetLastError(), ERROR_FILE_TOO_LARGE);
}

// The new content is the same file to Windows: creation time and attributes stay, whether the
// creation time was set or is the host's birth time.
TEST_F(WholeFileContent, RewriteKeepsCreationTimeAndAttributes) {
    writeHostFile(hostC("born.txt"), "old");
    FileTimes before;
    ASSERT_TRUE(files_->getFileTimes("C:\\born.txt", before));
    ASSERT_TRUE(
        files_->setFileTimes("C:\\file.txt", 126000000000000000ull, std::nullopt, std::nullopt));
    ASSERT_TRUE(
        files_->setFileAttributes("C:\\file.txt", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM));
    const std::pair<const char*, FILETIME> cases[] = {{"C:\\file.txt", 126000000000000000ull},
                                                      {"C:\\born.txt", before.creation}};
    for (const auto& [path, creation] : cases) {
        ASSERT_TRUE(files_->writeFile(path, "new content")) << path;
        FileTimes after;
        ASSERT_TRUE(files_->getFileTimes(path, after)) << path;
        EXPECT_EQ(after.creation, creation) << path;
        std::string bytes;
        ASSERT_TRUE(files_->readFile(path, bytes));
        EXPECT_EQ(bytes, "new content");
    }
    EXPECT_EQ(files_->getFileAttributes("C:\\file.txt"),
              FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE);
}

// A FIFO would wait for a writer, a device read without end: both are refused at once, and a
// rewrite leaves them in place.
TEST_F(WholeFileContent, RefusesWhatIsNoRegularFile) {
    ASSERT_EQ(mkfifo(hostC("pipe.ini").c_str(), 0644), 0);
    std::string bytes;
    EXPECT_FALSE(files_->readFile("C:\\pipe.ini", bytes));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_FALSE(files_->writeFile("C:\\PIPE.INI", "x"));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_FALSE(files_->copyFile("C:\\pipe.ini", "C:\\copy.ini", false));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_FALSE(hostExists(hostC("copy.ini")));
    struct stat st {};
    ASSERT_EQ(lstat(hostC("pipe.ini").c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

} // namespace
