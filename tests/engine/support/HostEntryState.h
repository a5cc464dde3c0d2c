#pragma once
// What a test compares of one host entry before and after a run: identity, mode, size, times,
// the stored Windows attributes and the content (read without moving the access time).
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <sys/stat.h>

namespace engine_testing {

struct HostEntryState {
    dev_t device = 0;
    ino_t inode = 0;
    mode_t mode = 0;
    off_t size = 0;
    timespec atime{}, mtime{}, ctime{};
    std::string dosAttributes;
    std::string content; // files only
};

bool SameTime(const timespec& a, const timespec& b);

// The entry itself (a link is not followed); nothing when there is none.
std::optional<HostEntryState> ReadHostEntryState(const std::string& hostPath);
// Every entry below `root` (links not followed), by host path.
std::map<std::string, HostEntryState> SnapshotHostTree(const std::filesystem::path& root);

} // namespace engine_testing
