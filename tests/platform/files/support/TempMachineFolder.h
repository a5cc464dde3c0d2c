#pragma once
// A fresh temporary folder holding two drive folders (C: and D:) and, beside them, a canary file
// that no Windows path may reach. Removed with everything in it at the end of the test.
#include "platform/files/FileSystem.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace platform::testing {

class TempMachineFolder : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A file system over the drives with the given token; delayed renames go to `delayed`.
    std::unique_ptr<FileSystem> makeFileSystem(bool elevated = true,
                                               const std::string& user = "Tester");

    std::string hostC(const std::string& relative = "") const; // host path inside drive C
    std::string hostD(const std::string& relative = "") const;
    void writeHostFile(const std::string& hostPath, const std::string& content) const;
    std::string readHostFile(const std::string& hostPath) const;
    bool hostExists(const std::string& hostPath) const;

    std::unique_ptr<test_support::TempFolder> temp_;
    std::string root_;   // the temporary folder
    std::string canary_; // a file outside both drives
    std::string canaryContent_ = "outside the machine";
    std::vector<std::pair<std::string, std::string>> delayed_;
    uint32_t delayedAnswer_ = 0;
};

} // namespace platform::testing
