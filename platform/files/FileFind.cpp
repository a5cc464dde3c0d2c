#include "platform/files/FileFind.h"

#include "platform/errors/WinError.h"
#include "platform/files/HostFileMetadata.h"
#include "platform/files/HostPathResolver.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace platform {

FindSearch::FindSearch(HostPathResolver& resolver, WindowsPath folder, std::string hostFolder,
                       std::string mask)
    : resolver_(resolver), folder_(std::move(folder)), hostFolder_(std::move(hostFolder)),
      mask_(mask) {}

FindSearch::~FindSearch() {
    if (listing_)
        closedir(listing_);
}

bool FindSearch::openListing() {
    const int fd = open(hostFolder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        SetLastError(errno == ENOTDIR ? ERROR_PATH_NOT_FOUND : WinErrorFromErrno(errno));
        return false;
    }
    listing_ = fdopendir(fd);
    if (!listing_) {
        SetLastError(WinErrorFromErrno(errno));
        close(fd);
        return false;
    }
    return true;
}

bool FindSearch::next() {
    if (listing_) {
        while (dirent* entry = readdir(listing_))
            if (take(entry->d_name, entry->d_type))
                return true;
    }
    SetLastError(ERROR_NO_MORE_FILES);
    return false;
}

// Makes `name` the current entry when the mask admits it. Only links and entries of unknown
// type cost a look at the disk here.
bool FindSearch::take(const std::string& name, unsigned char type) {
    if (folder_.isRoot() && (name == "." || name == ".."))
        return false; // a drive root has neither
    if (!mask_.matches(name))
        return false;
    name_ = name;
    hostEntry_ = (hostFolder_ == "/" ? "" : hostFolder_) + "/" + name;
    stat_.reset();
    birth_.reset();
    stored_.reset();
    attributes_.reset();
    leadsOutside_ = false;
    isLink_ = false;
    if (type == DT_DIR || type == DT_REG) {
        isDirectory_ = type == DT_DIR;
        return true;
    }
    struct stat st;
    if (lstat(hostEntry_.c_str(), &st) != 0)
        return false; // gone since the listing was read
    isDirectory_ = S_ISDIR(st.st_mode);
    if (S_ISLNK(st.st_mode)) {
        isLink_ = true;
        WindowsPath entryPath = folder_;
        entryPath.components.push_back(name);
        struct stat target;
        auto resolved = resolver_.resolve(entryPath, ResolveMode::Existing, FinalLink::Follow);
        if (resolved && stat(resolved->host.c_str(), &target) == 0) {
            hostEntry_ = resolved->host;
            isDirectory_ = S_ISDIR(target.st_mode);
            stat_ = target;
            return true;
        }
        leadsOutside_ = true; // or dangling: the link's own details, never its target's
    }
    stat_ = st;
    return true;
}

namespace {

constexpr unsigned kWantedFacts =
    STATX_TYPE | STATX_MODE | STATX_NLINK | STATX_SIZE | STATX_ATIME | STATX_MTIME | STATX_BTIME;

timespec TimespecOf(const statx_timestamp& t) {
    return timespec{static_cast<time_t>(t.tv_sec), static_cast<long>(t.tv_nsec)};
}

struct stat StatOf(const struct statx& sx) {
    struct stat st {};
    st.st_mode = sx.stx_mode;
    st.st_nlink = sx.stx_nlink;
    st.st_size = static_cast<off_t>(sx.stx_size);
    st.st_atim = TimespecOf(sx.stx_atime);
    st.st_mtim = TimespecOf(sx.stx_mtime);
    return st;
}

} // namespace

bool FindSearch::loadStat() {
    if (stat_)
        return true;
    if (listing_ && !isLink_) {
        // A listed entry that is no link: its facts relative to the open folder, in one call.
        struct statx sx;
        if (statx(dirfd(listing_), name_.c_str(), AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT,
                  kWantedFacts, &sx) != 0)
            return false;
        stat_ = StatOf(sx);
        if (sx.stx_mask & STATX_BTIME)
            birth_ = FileTimeFromTimespec(TimespecOf(sx.stx_btime));
        return true;
    }
    struct stat st;
    if (stat(hostEntry_.c_str(), &st) != 0)
        return false;
    stat_ = st;
    return true;
}

uint32_t FindSearch::attributes() {
    if (!attributes_) {
        if (leadsOutside_)
            attributes_ = FILE_ATTRIBUTE_REPARSE_POINT;
        else if (loadStat())
            attributes_ = isLink_ ? (AttributesOf(hostEntry_, *stat_) & ~FILE_ATTRIBUTE_NORMAL) |
                                        FILE_ATTRIBUTE_REPARSE_POINT
                                  : AttributesFromStored(*stat_, storedFacts().attributes);
        else
            return isDirectory_ ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL;
    }
    return *attributes_;
}

uint64_t FindSearch::size() {
    if (isDirectory_ || leadsOutside_ || !loadStat())
        return 0;
    return static_cast<uint64_t>(stat_->st_size);
}

const StoredFileFacts& FindSearch::storedFacts() {
    if (!stored_)
        stored_ = listing_ && !isLink_ ? ReadStoredFileFactsAt(dirfd(listing_), name_, hostEntry_)
                                       : ReadStoredFileFacts(hostEntry_);
    return *stored_;
}

FILETIME FindSearch::creationTime() {
    if (leadsOutside_)
        return lastWriteTime();
    if (listing_ && !isLink_) {
        if (!loadStat())
            return 0;
        if (const std::optional<FILETIME>& set = storedFacts().creation)
            return *set;
        return birth_ ? *birth_ : lastWriteTime();
    }
    FileTimes times;
    return ReadTimes(hostEntry_, times) ? times.creation : lastWriteTime();
}

FILETIME FindSearch::lastAccessTime() {
    return loadStat() ? FileTimeFromTimespec(stat_->st_atim) : 0;
}

FILETIME FindSearch::lastWriteTime() {
    return loadStat() ? FileTimeFromTimespec(stat_->st_mtim) : 0;
}

} // namespace platform
