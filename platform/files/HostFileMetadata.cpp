/*
 * Maps host files' permission bits, stat and statx results, and two user extended attributes to
 * Windows attributes and FILETIMEs, and back again. Reads combine the stat mode with the stored
 * hex text: a file's read-only bit comes from its write bits, the directory bit from the mode, and
 * the rest from the attribute. Writes split the bits the same way: WriteAttributes turns a file's
 * read-only bit into a chmod and stores the remainder, and WriteTimes sets access and write times
 * through utimensat and keeps a set creation time as decimal text. ReadStoredFileFacts lists the
 * names first, so each attribute is fetched only when it is present.
 */
#include "platform/files/HostFileMetadata.h"

#include "common/FileTime.h"
#include "platform/errors/WinError.h"
#include "platform/files/FileTimesFromStatx.h"
#include "platform/files/StoredFileFacts.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace platform {
namespace {

constexpr const char* DosAttributeName = "user.DOSATTRIB";
constexpr const char* CreationTimeName = "user.tralvine.creationtime";
constexpr long long SecondsFrom1601To1970 = kUnixEpochAsFileTime / kFileTimeTicksPerSecond;

// Bits SetFileAttributes changes; read-only of files is kept in the permission bits instead.
constexpr uint32_t SettableAttributes = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN |
                                        FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                                        FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_OFFLINE |
                                        FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

bool NoExtendedAttributes(int err) {
    // Both errors are taken as a file system that keeps no extended attributes, and callers then
    // succeed without storing anything.
    return err == ENOTSUP || err == EPERM;
}

uint32_t StoredAttributes(const std::string& hostPath) {
    char text[32];
    // One byte is held back for the terminator written below. A value too long for the buffer
    // fails with a negative length and reads as no stored bits.
    const ssize_t length = getxattr(hostPath.c_str(), DosAttributeName, text, sizeof text - 1);
    if (length <= 0)
        return 0;
    text[length] = '\0';
    // Only settable bits survive, so stored text cannot bring in the directory bit or any other
    // bit. Text that does not parse yields 0.
    return static_cast<uint32_t>(std::strtoul(text, nullptr, 16)) & SettableAttributes;
}

bool SetStoredAttributes(const std::string& hostPath, uint32_t stored) {
    int result;
    // Zero is kept as no attribute at all, and an attribute that is already absent (ENODATA)
    // counts as success.
    if (stored == 0) {
        result = removexattr(hostPath.c_str(), DosAttributeName);
        if (result != 0 && errno == ENODATA)
            result = 0;
    } else {
        char text[16];
        // For example, hidden | archive is written as the text "0x22". No terminator is written,
        // since the length returned excludes it.
        const int length = std::snprintf(text, sizeof text, "0x%x", stored);
        result = setxattr(hostPath.c_str(), DosAttributeName, text, length, 0);
    }
    if (result != 0 && !NoExtendedAttributes(errno)) {
        SetLastError(WinErrorFromErrno(errno));
        return false;
    }
    return true;
}

std::optional<FILETIME> StoredCreationTime(const std::string& hostPath) {
    char text[32];
    const ssize_t length = getxattr(hostPath.c_str(), CreationTimeName, text, sizeof text - 1);
    if (length <= 0)
        return std::nullopt;
    text[length] = '\0';
    // Reads decimal text, as WriteTimes writes it. Text that does not parse yields 0 rather than
    // nothing.
    return std::strtoull(text, nullptr, 10);
}

} // namespace

FILETIME FileTimeFromTimespec(const timespec& t) {
    // Shifts Unix seconds to seconds since 1601, and instants before 1601 clamp to 0. For example,
    // tv_sec 0 with tv_nsec 500 gives the epoch offset times 10,000,000 plus 5 ticks.
    const long long seconds = t.tv_sec + SecondsFrom1601To1970;
    if (seconds < 0)
        return 0;
    return static_cast<FILETIME>(seconds) * 10'000'000ULL + static_cast<FILETIME>(t.tv_nsec / 100);
}

timespec TimespecFromFileTime(FILETIME t) {
    timespec result{};
    // Inverse of FileTimeFromTimespec, to 100 ns precision. A FILETIME before 1970 gives a
    // negative tv_sec, while tv_nsec stays in [0, 1e9).
    result.tv_sec = static_cast<time_t>(t / 10'000'000ULL) - SecondsFrom1601To1970;
    result.tv_nsec = static_cast<long>(t % 10'000'000ULL) * 100;
    return result;
}

bool IsReadOnlyFile(const struct stat& st) {
    // Any one write bit, for owner, group or other, keeps the file writable. Folders are never
    // read-only by this test.
    return S_ISREG(st.st_mode) && (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

uint32_t AttributesOf(const std::string& hostPath, const struct stat& st) {
    // A link's attributes are never read from the store; the link reports only the reparse point.
    if (S_ISLNK(st.st_mode))
        return FILE_ATTRIBUTE_REPARSE_POINT;
    return AttributesFromStored(st, StoredAttributes(hostPath));
}

uint32_t AttributesFromStored(const struct stat& st, uint32_t stored) {
    if (S_ISLNK(st.st_mode))
        return FILE_ATTRIBUTE_REPARSE_POINT;
    uint32_t attributes = stored;
    if (S_ISDIR(st.st_mode)) {
        attributes |= FILE_ATTRIBUTE_DIRECTORY;
    } else {
        // For a non-folder, the stored read-only bit is discarded and rebuilt from the permission
        // bits, so a chmod made elsewhere is what counts. For a folder, the stored bit stays.
        attributes &= ~FILE_ATTRIBUTE_READONLY;
        if (IsReadOnlyFile(st))
            attributes |= FILE_ATTRIBUTE_READONLY;
    }
    return attributes == 0 ? FILE_ATTRIBUTE_NORMAL : attributes;
}

uint32_t ReadAttributes(const std::string& hostPath) {
    struct stat st;
    if (stat(hostPath.c_str(), &st) != 0) {
        SetLastError(WinErrorFromErrno(errno));
        return INVALID_FILE_ATTRIBUTES;
    }
    return AttributesOf(hostPath, st);
}

bool WriteAttributes(const std::string& hostPath, uint32_t attributes) {
    struct stat st;
    if (stat(hostPath.c_str(), &st) != 0) {
        SetLastError(WinErrorFromErrno(errno));
        return false;
    }
    // FILE_ATTRIBUTE_NORMAL and the directory bit fall outside the mask, so passing NORMAL stores
    // 0, which removes the attribute.
    uint32_t stored = attributes & SettableAttributes;
    if (!S_ISDIR(st.st_mode)) {
        const bool readOnly = stored & FILE_ATTRIBUTE_READONLY;
        stored &= ~FILE_ATTRIBUTE_READONLY;
        // Setting read-only clears all three write bits. Clearing it adds only the owner write
        // bit, and only when no write bit is set; for example, 0444 becomes 0644, while 0640 stays
        // as it is.
        mode_t mode = st.st_mode & 07777;
        if (readOnly)
            mode &= ~(S_IWUSR | S_IWGRP | S_IWOTH);
        else if ((mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
            mode |= S_IWUSR;
        // chmod is skipped when the mode already matches. If chmod fails, the stored attribute is
        // left unwritten; if the store fails afterwards, the mode change stays in place.
        if (mode != (st.st_mode & 07777) && chmod(hostPath.c_str(), mode) != 0) {
            SetLastError(WinErrorFromErrno(errno));
            return false;
        }
    }
    return SetStoredAttributes(hostPath, stored);
}

FileTimes TimesFromStatx(const std::string& hostPath, const struct statx& facts) {
    auto fromStatx = [](const statx_timestamp& t) {
        return FileTimeFromTimespec(timespec{static_cast<time_t>(t.tv_sec), t.tv_nsec});
    };
    FileTimes times;
    times.lastAccess = fromStatx(facts.stx_atime);
    times.lastWrite = fromStatx(facts.stx_mtime);
    // A set creation time takes precedence. Otherwise the birth time is used when statx supplied
    // it, and the last-write time when the file system has none.
    if (auto stored = StoredCreationTime(hostPath))
        times.creation = *stored;
    else
        times.creation =
            (facts.stx_mask & STATX_BTIME) ? fromStatx(facts.stx_btime) : times.lastWrite;
    return times;
}

namespace {

// listxattrat (Linux 6.13): listing the names relative to an open folder spares the walk along
// the path. Older kernels answer ENOSYS once, and the path is listed from then on.
#if defined(SYS_listxattrat)
constexpr long kListXattrAt = SYS_listxattrat;
#elif defined(__x86_64__) || defined(__aarch64__)
constexpr long kListXattrAt = 465;
#else
constexpr long kListXattrAt = -1;
#endif
// Starts true where no syscall number is known, so the at-variant is never tried there. Relaxed
// order is enough, since a stale false costs only one more ENOSYS.
std::atomic<bool> listXattrAtMissing{kListXattrAt < 0};

// The facts from a listing of names of `length` bytes (or -1 with errno set).
StoredFileFacts FactsFromListing(const char* names, ssize_t length, const std::string& hostPath) {
    StoredFileFacts facts;
    // A length of 0 means no names. A negative length other than ERANGE means no attribute support
    // or a vanished file, and both give empty facts.
    if (length == 0 || (length < 0 && errno != ERANGE))
        return facts; // nothing stored, no extended attributes, or gone
    bool dos = true;
    bool creation = true;
    if (length > 0) { // else more names than the buffer holds: read both
        dos = creation = false;
        // The listing is a run of NUL-terminated names, and each step skips one name and its
        // terminator.
        for (const char* name = names; name < names + length; name += std::strlen(name) + 1) {
            dos = dos || std::strcmp(name, DosAttributeName) == 0;
            creation = creation || std::strcmp(name, CreationTimeName) == 0;
        }
    }
    // The values are read by path with getxattr, which follows links, whereas the at-variant
    // listing uses AT_SYMLINK_NOFOLLOW.
    if (dos)
        facts.attributes = StoredAttributes(hostPath);
    if (creation)
        facts.creation = StoredCreationTime(hostPath);
    return facts;
}

constexpr std::size_t kNamesBuffer = 512;

} // namespace

StoredFileFacts ReadStoredFileFacts(const std::string& hostPath) {
    char names[kNamesBuffer];
    // Lists by path, following links. A listing longer than the buffer fails with ERANGE, and both
    // attributes are then read directly.
    return FactsFromListing(names, listxattr(hostPath.c_str(), names, sizeof names), hostPath);
}

StoredFileFacts ReadStoredFileFactsAt(int folderFd, const std::string& name,
                                      const std::string& hostPath) {
    if (!listXattrAtMissing.load(std::memory_order_relaxed)) {
        char names[kNamesBuffer];
        const auto length = static_cast<ssize_t>(syscall(kListXattrAt, folderFd, name.c_str(),
                                                         AT_SYMLINK_NOFOLLOW, names, sizeof names));
        // Any answer other than ENOSYS, failures included, is taken as the kernel's. Only ENOSYS
        // sets the flag, and from then on every call goes by path.
        if (length >= 0 || errno != ENOSYS)
            return FactsFromListing(names, length, hostPath);
        listXattrAtMissing = true;
    }
    return ReadStoredFileFacts(hostPath);
}

bool ReadTimes(const std::string& hostPath, FileTimes& times) {
    struct statx sx;
    // STATX_BTIME is requested, but only stx_mask tells whether the file system supplied it.
    if (statx(AT_FDCWD, hostPath.c_str(), 0, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0) {
        SetLastError(WinErrorFromErrno(errno));
        return false;
    }
    times = TimesFromStatx(hostPath, sx);
    return true;
}

bool WriteTimes(const std::string& hostPath, const std::optional<FILETIME>& creation,
                const std::optional<FILETIME>& lastAccess,
                const std::optional<FILETIME>& lastWrite) {
    timespec both[2];
    // UTIME_OMIT leaves a time that was not given untouched, and with neither time given,
    // utimensat is not called at all.
    both[0] = lastAccess ? TimespecFromFileTime(*lastAccess) : timespec{0, UTIME_OMIT};
    both[1] = lastWrite ? TimespecFromFileTime(*lastWrite) : timespec{0, UTIME_OMIT};
    if ((lastAccess || lastWrite) && utimensat(AT_FDCWD, hostPath.c_str(), both, 0) != 0) {
        SetLastError(WinErrorFromErrno(errno));
        return false;
    }
    if (creation) {
        // The creation time is stored after the other times, so a failure here leaves the access
        // and write times already changed. Without extended attributes, the creation time is
        // dropped and the call still succeeds.
        const std::string text = std::to_string(*creation);
        if (setxattr(hostPath.c_str(), CreationTimeName, text.data(), text.size(), 0) != 0 &&
            !NoExtendedAttributes(errno)) {
            SetLastError(WinErrorFromErrno(errno));
            return false;
        }
    }
    return true;
}

} // namespace platform
