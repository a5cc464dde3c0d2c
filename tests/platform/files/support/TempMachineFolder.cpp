#include "TempMachineFolder.h"

#include <cstdlib>
#include <fstream>
#include <ftw.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::testing {
namespace {

int RemoveEntry(const char* path, const struct stat*, int, struct FTW*) {
    return ::remove(path);
}

} // namespace

void TempMachineFolder::SetUp() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/tralvine-files-XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    char real[PATH_MAX];
    ASSERT_NE(realpath(pattern.c_str(), real), nullptr);
    root_ = real;
    ASSERT_EQ(mkdir((root_ + "/drive_c").c_str(), 0755), 0);
    ASSERT_EQ(mkdir((root_ + "/drive_d").c_str(), 0755), 0);
    canary_ = root_ + "/canary.txt";
    writeHostFile(canary_, canaryContent_);
}

void TempMachineFolder::TearDown() {
    if (!root_.empty())
        nftw(root_.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
}

std::unique_ptr<FileSystem> TempMachineFolder::makeFileSystem(bool elevated,
                                                              const std::string& user) {
    DriveMap drives;
    EXPECT_TRUE(drives.map('C', root_ + "/drive_c"));
    EXPECT_TRUE(drives.map('d', root_ + "/drive_d"));
    return std::make_unique<FileSystem>(
        drives, FileToken{elevated, user},
        [this](const std::string& source, const std::string& target) {
            if (delayedAnswer_ == 0)
                delayed_.emplace_back(source, target);
            return delayedAnswer_;
        });
}

std::string TempMachineFolder::hostC(const std::string& relative) const {
    return root_ + "/drive_c" + (relative.empty() ? "" : "/" + relative);
}

std::string TempMachineFolder::hostD(const std::string& relative) const {
    return root_ + "/drive_d" + (relative.empty() ? "" : "/" + relative);
}

void TempMachineFolder::writeHostFile(const std::string& hostPath,
                                      const std::string& content) const {
    std::ofstream(hostPath, std::ios::binary) << content;
}

std::string TempMachineFolder::readHostFile(const std::string& hostPath) const {
    std::ifstream in(hostPath, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

bool TempMachineFolder::hostExists(const std::string& hostPath) const {
    struct stat st;
    return lstat(hostPath.c_str(), &st) == 0;
}

} // namespace platform::testing
