#pragma once
// Which files other processes of this computer hold: open descriptors (/proc/<pid>/fd), mapped
// files such as running programs and loaded libraries (/proc/<pid>/maps) and locks
// (/proc/locks). Windows refuses an exclusive open of such a file with a sharing violation.
// Our own process is left out. Processes whose /proc entries we may not read are not seen.
#include <cstdint>
#include <sys/types.h>
#include <unordered_set>

namespace platform {

class OpenFileSnapshot {
public:
    // Scans /proc once; answers for many files afterwards.
    static OpenFileSnapshot Capture();
    bool holds(dev_t device, ino_t inode) const;

    // Scans only until a holder of this one file is found.
    static bool IsHeldByOtherProcess(dev_t device, ino_t inode);

private:
    struct KeyHash {
        std::size_t operator()(const std::pair<uint64_t, uint64_t>& key) const {
            return std::hash<uint64_t>()(key.first * 0x9E3779B97F4A7C15ULL ^ key.second);
        }
    };
    std::unordered_set<std::pair<uint64_t, uint64_t>, KeyHash> held_;
};

} // namespace platform
