#pragma once
// The folder a new machine is built in, beside its target: moved into place when complete,
// removed with everything in it otherwise, so a failure leaves no half-made machine.
#include <filesystem>

namespace platform {

class StagingFolder {
public:
    // The target must not exist, or be an empty folder. Raises EImportError.
    explicit StagingFolder(const std::filesystem::path& target);
    ~StagingFolder();
    StagingFolder(const StagingFolder&) = delete;
    StagingFolder& operator=(const StagingFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    const std::filesystem::path& target() const { return target_; }
    // Raises EImportError when the rename fails.
    void moveIntoPlace();

private:
    std::filesystem::path target_;
    std::filesystem::path path_;
    bool done_ = false;
};

} // namespace platform
