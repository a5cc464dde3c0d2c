#include "platform/files/FileFind.h"

#include "common/Text.h"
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
    if (listingFd_ >= 0)
        close(listingFd_);
}

namespace {

// One getdents64 call fills this much; a folder of a few hundred entries is read in one.
constexpr std::size_t kRecordBytes = 32 * 1024;

// Whether a listed host name, put into a Windows path, names this entry and no other. A host
// file system allows names Windows cannot hold: "..\\..\\Data" with backslashes would be read
// back as a path above the folder, "a." or "a " as "a", a name that is not UTF-8 would reach
// another entry through a lossy conversion. Such entries are not listed, so no walk hands them
// to an action.
bool HoldsAsWindowsName(std::string_view name) {
    if (name.empty() || name.back() == '.' || name.back() == ' ')
        return name == "." || name == "..";
    bool ascii = true;
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || std::string_view("\\/:*?\"<>|").find(c) != std::string_view::npos)
            return false;
        ascii = ascii && byte < 0x80;
    }
    return ascii || IsValidUtf8(name);
}

} // namespace

bool FindSearch::openListing() {
    const int fd = open(hostFolder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        SetLastError(errno == ENOTDIR ? ERROR_PATH_NOT_FOUND : WinErrorFromErrno(errno));
        return false;
    }
    return startListing(fd);
}

bool FindSearch::startListing(int fd) {
    listingFd_ = fd;
    records_ = std::make_unique<char[]>(kRecordBytes);
    return true;
}

bool FindSearch::next() {
    while (listingFd_ >= 0) {
        if (recordsPos_ >= recordsEnd_) {
            const ssize_t read = getdents64(listingFd_, records_.get(), kRecordBytes);
            if (read <= 0)
                break;
            recordsPos_ = 0;
            recordsEnd_ = static_cast<std::size_t>(read);
        }
        const auto* record = reinterpret_cast<const dirent64*>(records_.get() + recordsPos_);
        recordsPos_ += record->d_reclen;
        if (take(record->d_name, record->d_type))
            return true;
    }
    SetLastError(ERROR_NO_MORE_FILES);
    return false;
}

std::unique_ptr<FindSearch> FindSearch::searchCurrentFolder() {
    // Only a name a path holds as written leads to the same folder by path: a name with a
    // trailing dot or blank, or one Windows refuses, is left to the search by path.
    if (listingFd_ < 0 || !isDirectory_ || isLink_ || name_ == "." || name_ == ".." ||
        name_.back() == '.' || name_.back() == ' ' || !IsValidFileName(name_, false)) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return nullptr;
    }
    // O_NOFOLLOW: a folder swapped for a link since the listing is not followed here.
    const int fd =
        openat(listingFd_, name_.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        SetLastError(errno == ENOTDIR ? ERROR_PATH_NOT_FOUND : WinErrorFromErrno(errno));
        return nullptr;
    }
    WindowsPath folder = folder_;
    folder.components.push_back(name_);
    std::unique_ptr<FindSearch> search(
        new FindSearch(resolver_, std::move(folder), hostEntry(), "*"));
    search->startListing(fd);
    if (!search->next()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return nullptr;
    }
    return search;
}

// Makes `name` the current entry when the mask admits it. Only links and entries of unknown
// type cost a look at the disk here.
bool FindSearch::take(std::string_view name, unsigned char type) {
    if (folder_.isRoot() && (name == "." || name == ".."))
        return false; // a drive root has neither
    if (!HoldsAsWindowsName(name) || !mask_.matches(name))
        return false;
    name_ = name;
    hostEntryKnown_ = false;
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
    if (lstat(hostEntry().c_str(), &st) != 0)
        return false; // gone since the listing was read
    isDirectory_ = S_ISDIR(st.st_mode);
    if (S_ISLNK(st.st_mode)) {
        isLink_ = true;
        WindowsPath entryPath = folder_;
        entryPath.components.emplace_back(name);
        struct stat target;
        auto resolved = resolver_.resolve(entryPath, ResolveMode::Existing, FinalLink::Follow);
        if (resolved && stat(resolved->host.c_str(), &target) == 0) {
            hostEntry_ = resolved->host;
            hostEntryKnown_ = true;
            isDirectory_ = S_ISDIR(target.st_mode);
            stat_ = target;
            return true;
        }
        leadsOutside_ = true; // or dangling: the link's own details, never its target's
    }
    stat_ = st;
    return true;
}

const std::string& FindSearch::hostEntry() {
    if (!hostEntryKnown_) {
        hostEntry_ = (hostFolder_ == "/" ? "" : hostFolder_) + "/" + name_;
        hostEntryKnown_ = true;
    }
    return hostEntry_;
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
    if (listingFd_ >= 0 && !isLink_) {
        // A listed entry that is no link: its facts relative to the open folder, in one call.
        struct statx sx;
        if (statx(listingFd_, name_.c_str(), AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, kWantedFacts,
                  &sx) != 0)
            return false;
        stat_ = StatOf(sx);
        if (sx.stx_mask & STATX_BTIME)
            birth_ = FileTimeFromTimespec(TimespecOf(sx.stx_btime));
        return true;
    }
    struct stat st;
    if (stat(hostEntry().c_str(), &st) != 0)
        return false;
    stat_ = st;
    return true;
}

uint32_t FindSearch::attributes() {
    if (!attributes_) {
        if (leadsOutside_)
            attributes_ = FILE_ATTRIBUTE_REPARSE_POINT;
        else if (loadStat())
            attributes_ = isLink_ ? (AttributesOf(hostEntry(), *stat_) & ~FILE_ATTRIBUTE_NORMAL) |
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
        stored_ = listingFd_ >= 0 && !isLink_
                      ? ReadStoredFileFactsAt(listingFd_, name_, hostEntry())
                      : ReadStoredFileFacts(hostEntry());
    return *stored_;
}

FILETIME FindSearch::creationTime() {
    if (leadsOutside_)
        return lastWriteTime();
    if (listingFd_ >= 0 && !isLink_) {
        if (!loadStat())
            return 0;
        if (const std::optional<FILETIME>& set = storedFacts().creation)
            return *set;
        return birth_ ? *birth_ : lastWriteTime();
    }
    FileTimes times;
    return ReadTimes(hostEntry(), times) ? times.creation : lastWriteTime();
}

FILETIME FindSearch::lastAccessTime() {
    return loadStat() ? FileTimeFromTimespec(stat_->st_atim) : 0;
}

FILETIME FindSearch::lastWriteTime() {
    return loadStat() ? FileTimeFromTimespec(stat_->st_mtim) : 0;
}

} // namespace platform
