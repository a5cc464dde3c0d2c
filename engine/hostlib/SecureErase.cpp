#include "engine/hostlib/SecureErase.h"

#include "common/FileDescriptor.h"
#include "engine/hostlib/RandomStream.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <new>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::size_t kBlockSize = 4u << 20;
constexpr int kRenameAttempts = 16;
constexpr std::size_t kMaxNameLength = 255;

TEraseOutcome Fail(TDeletionResult code, int cause) {
    return TEraseOutcome{code, cause};
}

bool HasWriteBits(const struct stat& st) {
    return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0;
}

// The code for a refused open or unlink of the entry.
TDeletionResult RefusalCode(int err, TDeletionResult otherwise) {
    switch (err) {
    case ENOENT:
        return drFileNotFound;
    case EPERM: // immutable or append-only
    case ETXTBSY:
    case EROFS:
        return drProtectedBySystem;
    case EACCES:
        return drInsufficientRights;
    case ENOMEM:
    case EMFILE:
    case ENFILE:
        return drOutOfMemory;
    default:
        return otherwise;
    }
}

// Removes the entry without touching its content.
TEraseOutcome UnlinkOnly(int folderFd, const std::string& name) {
    if (unlinkat(folderFd, name.c_str(), 0) != 0)
        return Fail(RefusalCode(errno, drNotDeleted), errno);
    return {};
}

// Writes `passes` passes of random data over the first `size` bytes, each pass pushed to the
// disk before the next: a truncate that came before the data reached the disk would let the
// file system drop the overwrite unwritten.
TEraseOutcome Overwrite(int fd, uint64_t size, const TEraseOptions& options) {
    if (size == 0)
        return {};
    const std::size_t blockSize = static_cast<std::size_t>(std::min<uint64_t>(size, kBlockSize));
    std::unique_ptr<unsigned char[]> block(new (std::nothrow) unsigned char[blockSize]);
    if (!block)
        return Fail(drOutOfMemory, ENOMEM);
    TRandomStream random;
    const bool reports = options.onProgress && size > options.progressThreshold;
    const uint64_t total = size * static_cast<uint64_t>(options.passes);
    uint64_t done = 0;
    for (int pass = 0; pass < options.passes; ++pass) {
        for (uint64_t offset = 0; offset < size;) {
            const std::size_t chunk =
                static_cast<std::size_t>(std::min<uint64_t>(blockSize, size - offset));
            random.fill(block.get(), chunk);
            for (std::size_t written = 0; written < chunk;) {
                const ssize_t n = pwrite(fd, block.get() + written, chunk - written,
                                         static_cast<off_t>(offset + written));
                if (n < 0 && errno == EINTR)
                    continue;
                if (n <= 0)
                    return Fail(drOverwriteFailed, n < 0 ? errno : EIO);
                written += static_cast<std::size_t>(n);
            }
            offset += chunk;
            done += chunk;
            if (reports && !options.onProgress(done, total))
                return Fail(drCancelledByUser, 0);
        }
        if (fdatasync(fd) != 0)
            return Fail(drOverwriteFailed, errno);
    }
    return {};
}

// Renames the entry to a random name of the same length (a same-length name takes the old
// name's place in the folder's records). Answers the name the entry has afterwards; a folder
// without a free random name, or a file system without no-replace renames, keeps the old one.
std::string RenameToRandomName(int folderFd, const std::string& name) {
    static constexpr char kAlphabet[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    TRandomStream random;
    std::string candidate(std::min(name.size(), kMaxNameLength), 'x');
    for (int attempt = 0; attempt < kRenameAttempts; ++attempt) {
        for (char& c : candidate)
            c = kAlphabet[random.next() % (sizeof kAlphabet - 1)];
        if (candidate == name)
            continue;
        if (renameat2(folderFd, name.c_str(), folderFd, candidate.c_str(), RENAME_NOREPLACE) == 0)
            return candidate;
        if (errno != EEXIST)
            break;
    }
    return name;
}

} // namespace

TEraseOutcome EraseFileAt(int folderFd, const std::string& name, const TEraseOptions& options) {
    if (options.passes < 1)
        return Fail(drBadArgument, EINVAL);
    struct stat entry;
    if (fstatat(folderFd, name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) != 0)
        return Fail(errno == ENOENT ? drFileNotFound : drCreateFailed, errno);
    if (S_ISDIR(entry.st_mode))
        return Fail(drBadArgument, EISDIR);
    if (!S_ISREG(entry.st_mode))
        return UnlinkOnly(folderFd, name);
    // A read-only file is refused as Windows refuses it, even to a privileged host user.
    if (!HasWriteBits(entry))
        return Fail(drProtectedBySystem, EACCES);
    if (entry.st_nlink > 1)
        return UnlinkOnly(folderFd, name);

    FileDescriptor file(
        openat(folderFd, name.c_str(), O_WRONLY | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    if (file.get() < 0)
        return Fail(RefusalCode(errno, drCreateFailed), errno);
    struct stat opened;
    if (fstat(file.get(), &opened) != 0)
        return Fail(drCreateFailed, errno);
    if (opened.st_dev != entry.st_dev || opened.st_ino != entry.st_ino || opened.st_nlink > 1)
        return Fail(drCreateFailed, EAGAIN); // replaced or linked since we looked

    if (TEraseOutcome outcome =
            Overwrite(file.get(), static_cast<uint64_t>(opened.st_size), options);
        outcome.code != drSuccess)
        return outcome;
    const std::string randomName = RenameToRandomName(folderFd, name);
    if (ftruncate(file.get(), 0) != 0)
        return Fail(drNotDeleted, errno);
    if (unlinkat(folderFd, randomName.c_str(), 0) != 0) {
        const int err = errno;
        if (randomName != name) // leave the destroyed file under the name the user knows
            renameat2(folderFd, randomName.c_str(), folderFd, name.c_str(), RENAME_NOREPLACE);
        return Fail(drNotDeleted, err);
    }
    return {};
}
