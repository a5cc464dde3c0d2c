#include "TempMachineFolder.h"

#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::testing {

void TempMachineFolder::SetUp() {
    temp_ = std::make_unique<test_support::TempFolder>("tralvine-files");
    root_ = temp_->str();
    ASSERT_EQ(mkdir((root_ + "/drive_c").c_str(), 0755), 0);
    ASSERT_EQ(mkdir((root_ + "/drive_d").c_str(), 0755), 0);
    canary_ = root_ + "/canary.txt";
    writeHostFile(canary_, canaryContent_);
}

void TempMachineFolder::TearDown() {
    temp_.reset();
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
