// Whole-file reading and writing (the INI and preference files): a size limit on reading, and
// a rewrite that keeps the file's identity as Windows keeps it.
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

// A FIFO would wait for a writer, a device read without end: both are refused at once, and a
// rewrite leaves them in place.
TEST_F(WholeFileContent, RefusesWhatIsNoRegularFile) {
    ASSERT_EQ(mkfifo(hostC("pipe.ini").c_str(), 0644), 0);
    std::string bytes;
    EXPECT_FALSE(files_->readFile("C:\\pipe.ini", bytes));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_FALSE(files_->writeFile("C:\\PIPE.INI", "x"));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    struct stat st {};
    ASSERT_EQ(lstat(hostC("pipe.ini").c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

} // namespace
