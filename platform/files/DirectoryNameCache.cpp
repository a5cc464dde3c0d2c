/*
 * Keeps, for each host folder, a map from folded entry names to the names on disk, with every
 * access taken under one mutex. The first find for a folder fills its listing, opening the folder
 * beneath the drive root where that is supported and otherwise refusing a final link. Later finds
 * stat the folder when asked to validate or when the listing is untrusted, and refill it if its
 * modification time moved or it was untrusted. A failed refill drops the entry, and forget and
 * clear drop listings so the next find reads the disk again.
 */
#include "platform/files/DirectoryNameCache.h"

#include "platform/files/BeneathOpen.h"
#include "platform/files/NameFolding.h"

#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

// When this many folders are cached, the next uncached folder empties the whole cache before its
// listing is added, which bounds memory without tracking use.
constexpr std::size_t MaxListings = 20000;
// Folder times advance in clock ticks; a change within this span of a listing may share the
// folder's time stamp and go unnoticed.
constexpr long long TimestampGranularityNs = 100'000'000;

// Whole nanoseconds since the epoch; for example {2 s, 5 ns} gives 2000000005.
long long Nanoseconds(const timespec& t) {
    return t.tv_sec * 1'000'000'000LL + t.tv_nsec;
}

bool SameTime(const timespec& a, const timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

} // namespace

bool DirectoryNameCache::fill(int rootFd, const std::string& root, const std::string& hostDir,
                              Listing& listing) {
    int fd =
        BeneathOpenSupported()
            ? OpenBeneath(rootFd, RelativeToRoot(root, hostDir).c_str(), O_RDONLY | O_DIRECTORY)
            : open(hostDir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st;
    // The clock is read before fstat, so a change landing between the two gives an mtime later
    // than now. The difference is then negative and the listing is untrusted.
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    if (fstat(fd, &st) != 0) {
        close(fd);
        return false;
    }
    DIR* dir = fdopendir(fd);
    if (!dir) {
        close(fd);
        return false;
    }
    listing.names.clear();
    while (dirent* entry = readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
            continue;
        // try_emplace keeps the first on-disk name met for a folded key; a later entry that folds
        // to the same key is not recorded.
        listing.names.try_emplace(FoldFileName(entry->d_name), entry->d_name);
    }
    closedir(dir);
    listing.mtime = st.st_mtim;
    // Trusted only when the folder's last change is at least 100 ms older than the clock reading;
    // for example mtime 10.00 s and now 10.05 s leaves it untrusted, so every find refills it
    // until the folder ages.
    listing.trusted = Nanoseconds(now) - Nanoseconds(st.st_mtim) >= TimestampGranularityNs;
    return true;
}

std::optional<std::string> DirectoryNameCache::find(int rootFd, const std::string& root,
                                                    const std::string& hostDir,
                                                    const std::string& folded, bool validate) {
    std::lock_guard lock(mutex_);
    auto it = listings_.find(hostDir);
    bool fresh = false;
    if (it == listings_.end()) {
        if (listings_.size() >= MaxListings)
            listings_.clear();
        Listing listing;
        if (!fill(rootFd, root, hostDir, listing))
            return std::nullopt;
        it = listings_.emplace(hostDir, std::move(listing)).first;
        fresh = true;
    }
    // A listing filled by this call needs no check; otherwise validation or distrust forces a stat
    // of the folder by its path.
    if (!fresh && (validate || !it->second.trusted)) {
        struct stat st;
        const bool unchanged = stat(hostDir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) &&
                               SameTime(st.st_mtim, it->second.mtime);
        // An untrusted listing is refilled even when the time matches, because a change within the
        // granularity may not have moved the time.
        if (!unchanged || !it->second.trusted) {
            if (!fill(rootFd, root, hostDir, it->second)) {
                // A folder that can no longer be listed loses its entry, so its old names are not
                // served.
                listings_.erase(it);
                return std::nullopt;
            }
        }
    }
    auto name = it->second.names.find(folded);
    if (name == it->second.names.end())
        return std::nullopt;
    return name->second;
}

void DirectoryNameCache::forget(const std::string& hostDir) {
    std::lock_guard lock(mutex_);
    listings_.erase(hostDir);
}

void DirectoryNameCache::clear() {
    std::lock_guard lock(mutex_);
    listings_.clear();
}

} // namespace platform
