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

} // namespace
