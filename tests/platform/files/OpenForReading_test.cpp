// Opening machine files for reading in one step: found as the resolver finds them, refused
// where the resolver refuses, never reaching a file outside the drives.
#include "platform/errors/WinError.h"
#include "platform/files/OpenForReading.h"
#include "support/TempMachineFolder.h"

#include <sys/stat.h>
#include <unistd.h>

using namespace platform;
using platform::testing::TempMachineFolder;

namespace {

class OpenForReadingTest : public TempMachineFolder {
protected:
    void SetUp() override {
        TempMachineFolder::SetUp();
        ASSERT_EQ(mkdir(hostC("Real").c_str(), 0755), 0);
        ASSERT_EQ(mkdir(hostC("links").c_str(), 0755), 0);
        writeHostFile(hostC("Real/Data.txt"), "on c");
        writeHostFile(hostD("Other.txt"), "on drive d");
        ASSERT_EQ(symlink("../Real", hostC("links/alias").c_str()), 0);
        ASSERT_EQ(symlink(hostD().c_str(), hostC("links/to-d").c_str()), 0);
        ASSERT_EQ(symlink(canary_.c_str(), hostC("links/abs").c_str()), 0);
        ASSERT_EQ(symlink("../../canary.txt", hostC("links/rel").c_str()), 0);
        ASSERT_EQ(symlink(root_.c_str(), hostC("links/rootdir").c_str()), 0);
        ASSERT_EQ(symlink("../..", hostC("links/up").c_str()), 0);
        ASSERT_EQ(symlink("loop", hostC("links/loop").c_str()), 0);
        files_ = makeFileSystem();
    }

    static std::string ReadAll(const ReadableFile& file) {
        std::string bytes(file.size(), '\0');
        const ssize_t got = pread(file.fd(), bytes.data(), bytes.size(), 0);
        return got < 0 ? "<read failed>" : bytes.substr(0, static_cast<std::size_t>(got));
    }

    std::unique_ptr<FileSystem> files_;
};

TEST_F(OpenForReadingTest, OpensWhatTheResolverFinds) {
    const std::pair<const char*, const char*> cases[] = {
        {"C:\\Real\\Data.txt", "on c"},               // as written: the one-step path
        {"c:\\REAL\\data.TXT", "on c"},               // another case: found from the listings
        {"C:\\links\\alias\\Data.txt", "on c"},       // a link inside the drive
        {"C:\\links\\to-d\\other.txt", "on drive d"}, // an absolute link into drive D
        {"C:\\links\\..\\Real\\.\\Data.txt", "on c"}, // ".." and "." as Windows reads them
        {"D:\\Other.txt", "on drive d"},
    };
    for (const auto& [path, content] : cases) {
        SetLastError(0);
        const ReadableFile file = OpenForReading(*files_, path);
        ASSERT_TRUE(file) << path << " error " << GetLastError();
        EXPECT_EQ(file.size(), std::string(content).size()) << path;
        EXPECT_EQ(ReadAll(file), content) << path;
    }
}

TEST_F(OpenForReadingTest, RefusesLinksOutOfTheMachineAndAnswersWindowsCodes) {
    const std::pair<const char*, uint32_t> cases[] = {
        {"C:\\links\\abs", ERROR_ACCESS_DENIED},
        {"C:\\links\\rel", ERROR_ACCESS_DENIED},
        {"C:\\links\\rootdir\\canary.txt", ERROR_ACCESS_DENIED},
        {"C:\\links\\up\\canary.txt", ERROR_ACCESS_DENIED},
        {"C:\\..\\canary.txt", ERROR_FILE_NOT_FOUND}, // ".." stops at the drive's root
        {"..\\..\\canary.txt", ERROR_FILE_NOT_FOUND},
        {"C:\\Real\\missing.txt", ERROR_FILE_NOT_FOUND},
        {"C:\\NoFolder\\x.txt", ERROR_PATH_NOT_FOUND},
        {"C:\\Real\\Data.txt\\below", ERROR_PATH_NOT_FOUND},
        {"C:\\Real", ERROR_ACCESS_DENIED}, // a folder does not open as a file
        {"C:\\", ERROR_ACCESS_DENIED},
        {"C:\\links\\loop", ERROR_CANT_RESOLVE_FILENAME},
        {"Q:\\x.txt", ERROR_PATH_NOT_FOUND},
        {"C:\\Real\\bad|name", ERROR_INVALID_NAME},
    };
    for (const auto& [path, error] : cases) {
        SetLastError(0);
        EXPECT_FALSE(OpenForReading(*files_, path)) << path;
        EXPECT_EQ(GetLastError(), error) << path;
    }
}

TEST_F(OpenForReadingTest, AFileTheHostWillNotLetUsReadIsDenied) {
    writeHostFile(hostC("Real/secret.txt"), "x");
    ASSERT_EQ(chmod(hostC("Real/secret.txt").c_str(), 0), 0);
    if (geteuid() == 0)
        GTEST_SKIP() << "root reads every file";
    EXPECT_FALSE(OpenForReading(*files_, "C:\\Real\\secret.txt"));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
}

} // namespace
