#pragma once
// Per-folder maps from folded names to the names on disk, for the case-insensitive lookups that
// follow a miss on the exact name. A listing is refilled when its folder's modification time
// changes; a listing taken within the file system's timestamp granularity of the folder's last
// change is not trusted and is refilled on every use.
#include <ctime>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

namespace platform {

class DirectoryNameCache {
public:
    // The name in `hostDir` whose folded form is `folded`. `rootFd` and `root` are the drive
    // holding `hostDir`: the folder is opened beneath that root only, so a listing never comes
    // from outside the drive. With `validate`, a cached listing is checked against the folder's
    // modification time first; without it, a trusted listing is taken as is (the caller confirms
    // the result on disk).
    std::optional<std::string> find(int rootFd, const std::string& root, const std::string& hostDir,
                                    const std::string& folded, bool validate);
    void forget(const std::string& hostDir);
    void clear();

private:
    struct Listing {
        timespec mtime{};
        bool trusted = false;
        std::unordered_map<std::string, std::string> names; // folded -> on disk
    };
    bool fill(int rootFd, const std::string& root, const std::string& hostDir, Listing& listing);

    std::mutex mutex_;
    std::unordered_map<std::string, Listing> listings_;
};

} // namespace platform
