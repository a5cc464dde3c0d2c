/*
 * Opens an NTFS volume held in a byte range of an image through libntfs-3g, read-only. The
 * constructor hands the library a device whose operations read only inside that range and fail
 * every write with EROFS. The library's error messages reach a per-thread string through a log
 * handler installed once, and LastError prefers that text to errno's.
 */
#include "platform/import/NtfsVolume.h"

#include "platform/import/ImportError.h"
#include "platform/import/NtfsLibrary.h"

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

// The library reports through a process-wide handler; the last error of each thread is kept
// for the message that follows a failed call.
thread_local std::string LastLibraryError;

// Keeps only error, perror and critical messages. The text is cut to 511 bytes and loses its
// trailing newlines and spaces, while the count vsnprintf returns is the untruncated length.
int KeepLibraryError(const char*, const char*, int, u32 level, void*, const char* format,
                     va_list args) {
    if (!(level & (NTFS_LOG_LEVEL_ERROR | NTFS_LOG_LEVEL_PERROR | NTFS_LOG_LEVEL_CRITICAL)))
        return 0;
    char text[512];
    const int n = std::vsnprintf(text, sizeof text, format, args);
    LastLibraryError.assign(text);
    while (!LastLibraryError.empty() &&
           (LastLibraryError.back() == '\n' || LastLibraryError.back() == ' '))
        LastLibraryError.pop_back();
    return n;
}

// The handler is process-wide, so it is set once, whichever thread opens the first volume.
void InstallLogHandler() {
    static std::once_flag once;
    std::call_once(once, [] { ntfs_log_set_handler(KeepLibraryError); });
}

} // namespace

// The device the library reads: the volume's byte range of the image, never written.
struct NtfsVolume::DeviceRange {
    int fd;
    uint64_t offset;
    uint64_t length;
    // The read offset that RangeSeek sets and RangeRead advances, relative to the range's start.
    int64_t position = 0;
};

namespace {

using RangeState = NtfsVolume::DeviceRange;

RangeState& StateOf(ntfs_device* dev) {
    return *static_cast<RangeState*>(dev->d_private);
}

// Reads at `at` within the range, clamped to its end: with length 1000, at 900 and count 200, at
// most 100 bytes are read, from offset + 900 of the descriptor.
s64 ReadRange(RangeState& range, void* buffer, s64 count, s64 at) {
    if (at < 0 || count < 0) {
        errno = EINVAL;
        return -1;
    }
    if (uint64_t(at) >= range.length)
        return 0;
    const uint64_t wanted = std::min(uint64_t(count), range.length - uint64_t(at));
    uint64_t done = 0;
    while (done < wanted) {
        const ssize_t n = pread(range.fd, static_cast<char*>(buffer) + done, wanted - done,
                                off_t(range.offset + uint64_t(at) + done));
        if (n < 0 && errno == EINTR)
            continue;
        // A failure after some bytes returns the count read so far; -1 with errno comes only when
        // nothing was read.
        if (n < 0)
            return done ? s64(done) : -1;
        // Zero before `wanted` means the descriptor ended early; the shorter count is returned.
        if (n == 0)
            break;
        done += uint64_t(n);
    }
    return s64(done);
}

int RangeOpen(ntfs_device* dev, int flags) {
    // Opening for writing fails with EROFS.
    if ((flags & O_ACCMODE) != O_RDONLY) {
        errno = EROFS;
        return -1;
    }
    StateOf(dev).position = 0;
    NDevSetOpen(dev);
    NDevSetReadOnly(dev);
    return 0;
}

int RangeClose(ntfs_device* dev) {
    NDevClearOpen(dev);
    return 0;
}

s64 RangeSeek(ntfs_device* dev, s64 offset, int whence) {
    RangeState& range = StateOf(dev);
    s64 base = 0;
    if (whence == SEEK_CUR)
        base = range.position;
    else if (whence == SEEK_END)
        base = s64(range.length);
    else if (whence != SEEK_SET) {
        errno = EINVAL;
        return -1;
    }
    // A seek past the range's end is allowed; the reads that follow return 0.
    if (base + offset < 0) {
        errno = EINVAL;
        return -1;
    }
    range.position = base + offset;
    return range.position;
}

s64 RangeRead(ntfs_device* dev, void* buffer, s64 count) {
    RangeState& range = StateOf(dev);
    const s64 n = ReadRange(range, buffer, count, range.position);
    if (n > 0)
        range.position += n;
    return n;
}

s64 RangePread(ntfs_device* dev, void* buffer, s64 count, s64 offset) {
    return ReadRange(StateOf(dev), buffer, count, offset);
}

s64 RangeWrite(ntfs_device*, const void*, s64) {
    errno = EROFS;
    return -1;
}

s64 RangePwrite(ntfs_device*, const void*, s64, s64) {
    errno = EROFS;
    return -1;
}

int RangeSync(ntfs_device*) {
    return 0;
}

// Reports a regular read-only file the size of the range.
int RangeStat(ntfs_device* dev, struct stat* st) {
    std::memset(st, 0, sizeof *st);
    st->st_mode = S_IFREG | 0444;
    st->st_size = off_t(StateOf(dev).length);
    return 0;
}

int RangeIoctl(ntfs_device*, unsigned long, void*) {
    errno = ENOTTY;
    return -1;
}

// Positional initialisation: the order must match the fields of ntfs_device_operations.
ntfs_device_operations RangeOperations = {
    RangeOpen,  RangeClose,  RangeSeek, RangeRead, RangeWrite,
    RangePread, RangePwrite, RangeSync, RangeStat, RangeIoctl,
};

} // namespace

std::string NtfsVolume::LastError(int error) {
    if (!LastLibraryError.empty())
        return LastLibraryError;
    return std::strerror(error);
}

void NtfsVolume::ClearLastError() {
    LastLibraryError.clear();
}

NtfsVolume::NtfsVolume(int fd, uint64_t offset, uint64_t length, std::string name)
    : name_(std::move(name)), range_(new DeviceRange{fd, offset, length}) {
    InstallLogHandler();
    ClearLastError();
    ntfs_device* dev = ntfs_device_alloc(name_.c_str(), 0, &RangeOperations, range_.get());
    if (!dev)
        throw EImportError("cannot open the NTFS volume of " + name_ + ": " + std::strerror(errno));
    volume_ = ntfs_device_mount(dev, NTFS_MNT_RDONLY);
    if (!volume_) {
        // errno is saved before ntfs_device_free can change it.
        const int error = errno;
        ntfs_device_free(dev);
        throw EImportError("cannot open the NTFS volume of " + name_ + ": " + LastError(error));
    }
}

NtfsVolume::~NtfsVolume() {
    if (volume_)
        ntfs_umount(volume_, FALSE);
}

} // namespace platform
