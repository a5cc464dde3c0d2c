#include "engine/hostlib/SecureErase.h"

#include "common/FileDescriptor.h"
#include "engine/hostlib/ConcurrentSync.h"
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

// One pass of random data over the first `size` bytes, without waiting for the disk. `block`
// holds at least min(size, kBlockSize) bytes. `afterBlock` hears of every block written and
// cancels the pass by answering false.
template <class AfterBlock>
TEraseOutcome WriteRandomPass(int fd, uint64_t size, unsigned char* block, TRandomStream& random,
                              AfterBlock&& afterBlock) {
    for (uint64_t offset = 0; offset < size;) {
        const std::size_t chunk =
            static_cast<std::size_t>(std::min<uint64_t>(kBlockSize, size - offset));
        random.fill(block, chunk);
        for (std::size_t written = 0; written < chunk;) {
            const ssize_t n =
                pwrite(fd, block + written, chunk - written, static_cast<off_t>(offset + written));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return Fail(drOverwriteFailed, n < 0 ? errno : EIO);
            written += static_cast<std::size_t>(n);
        }
        offset += chunk;
        if (!afterBlock(chunk))
            return Fail(drCancelledByUser, 0);
    }
    return {};
}

std::unique_ptr<unsigned char[]> NewBlock(uint64_t largestFile) {
    const auto size = static_cast<std::size_t>(std::min<uint64_t>(largestFile, kBlockSize));
    return std::unique_ptr<unsigned char[]>(
        new (std::nothrow) unsigned char[std::max<std::size_t>(size, 1)]);
}

// Writes `passes` passes of random data over the first `size` bytes, each pass pushed to the
// disk before the next: a truncate that came before the data reached the disk would let the
// file system drop the overwrite unwritten.
TEraseOutcome Overwrite(int fd, uint64_t size, const TEraseOptions& options) {
    if (size == 0)
        return {};
    const std::unique_ptr<unsigned char[]> block = NewBlock(size);
    if (!block)
        return Fail(drOutOfMemory, ENOMEM);
    TRandomStream random;
    const bool reports = options.onProgress && size > options.progressThreshold;
    const uint64_t total = size * static_cast<uint64_t>(options.passes);
    uint64_t done = 0;
    for (int pass = 0; pass < options.passes; ++pass) {
        if (TEraseOutcome outcome = WriteRandomPass(fd, size, block.get(), random,
                                                    [&](std::size_t chunk) {
                                                        done += chunk;
                                                        return !reports ||
                                                               options.onProgress(done, total);
                                                    });
            outcome.code != drSuccess)
            return outcome;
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

// What an erase does with an entry: nothing (it failed already), remove the name only, or
// overwrite the content through the open file first.
enum class TEraseKind { Failed, RemoveOnly, Overwrite };

struct TOpenedEntry {
    TEraseKind kind = TEraseKind::Failed;
    FileDescriptor file{-1};
    uint64_t size = 0;
    TEraseOutcome outcome; // of a failed entry
};

TOpenedEntry OpenForErase(int folderFd, const std::string& name) {
    TOpenedEntry result;
    auto failed = [&result](TDeletionResult code, int cause) {
        result.outcome = Fail(code, cause);
        return std::move(result);
    };
    struct stat entry;
    if (fstatat(folderFd, name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) != 0)
        return failed(errno == ENOENT ? drFileNotFound : drCreateFailed, errno);
    if (S_ISDIR(entry.st_mode))
        return failed(drBadArgument, EISDIR);
    // A read-only file is refused as Windows refuses it, even to a privileged host user.
    if (S_ISREG(entry.st_mode) && !HasWriteBits(entry))
        return failed(drProtectedBySystem, EACCES);
    if (!S_ISREG(entry.st_mode) || entry.st_nlink > 1) {
        result.kind = TEraseKind::RemoveOnly;
        return result;
    }
    FileDescriptor file(
        openat(folderFd, name.c_str(), O_WRONLY | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    if (file.get() < 0)
        return failed(RefusalCode(errno, drCreateFailed), errno);
    struct stat opened;
    if (fstat(file.get(), &opened) != 0)
        return failed(drCreateFailed, errno);
    if (opened.st_dev != entry.st_dev || opened.st_ino != entry.st_ino || opened.st_nlink > 1)
        return failed(drCreateFailed, EAGAIN); // replaced or linked since we looked
    result.kind = TEraseKind::Overwrite;
    result.file = std::move(file);
    result.size = static_cast<uint64_t>(opened.st_size);
    return result;
}

// The last steps after the overwrite is on the disk: the random name, the truncate, the unlink.
TEraseOutcome RemoveOverwritten(int folderFd, const std::string& name, int fd) {
    const std::string randomName = RenameToRandomName(folderFd, name);
    if (ftruncate(fd, 0) != 0)
        return Fail(drNotDeleted, errno);
    if (unlinkat(folderFd, randomName.c_str(), 0) != 0) {
        const int err = errno;
        if (randomName != name) // leave the destroyed file under the name the user knows
            renameat2(folderFd, randomName.c_str(), folderFd, name.c_str(), RENAME_NOREPLACE);
        return Fail(drNotDeleted, err);
    }
    return {};
}

TEraseOutcome EraseOpened(int folderFd, const std::string& name, const TOpenedEntry& entry,
                          const TEraseOptions& options) {
    if (TEraseOutcome outcome = Overwrite(entry.file.get(), entry.size, options);
        outcome.code != drSuccess)
        return outcome;
    return RemoveOverwritten(folderFd, name, entry.file.get());
}

bool OutOfDescriptors(int err) {
    return err == EMFILE || err == ENFILE;
}

// The files of a group that wait for their turn: open and waiting for the group's overwrite,
// or (alone) erased on their own when their turn comes.
struct TPendingErase {
    std::size_t index; // in the group
    FileDescriptor file;
    uint64_t size;
    bool alone; // large, a link, another kind of file or one with several names
};

// Overwrites every pending file of the group pass by pass; after each pass all of them are
// pushed to the disk together. A file whose write or push fails gets its failure in
// `outcomes` and takes no part in later passes.
void OverwriteTogether(std::vector<TPendingErase>& pending, const TEraseOptions& options,
                       std::vector<TEraseOutcome>& outcomes) {
    uint64_t largest = 0;
    for (const TPendingErase& file : pending)
        if (!file.alone)
            largest = std::max(largest, file.size);
    const std::unique_ptr<unsigned char[]> block = NewBlock(largest);
    TRandomStream random;
    for (int pass = 0; pass < options.passes; ++pass) {
        std::vector<std::size_t> written; // positions in `pending`
        std::vector<int> fds;
        for (std::size_t i = 0; i < pending.size(); ++i) {
            TEraseOutcome& outcome = outcomes[pending[i].index];
            if (pending[i].alone || outcome.code != drSuccess)
                continue;
            if (!block && pending[i].size > 0)
                outcome = Fail(drOutOfMemory, ENOMEM);
            else
                outcome = WriteRandomPass(pending[i].file.get(), pending[i].size, block.get(),
                                          random, [](std::size_t) { return true; });
            if (outcome.code == drSuccess && pending[i].size > 0) {
                written.push_back(i);
                fds.push_back(pending[i].file.get());
            }
        }
        const std::vector<int> errors = SyncDataConcurrently(fds);
        for (std::size_t k = 0; k < written.size(); ++k)
            if (errors[k] != 0)
                outcomes[pending[written[k]].index] = Fail(drOverwriteFailed, errors[k]);
    }
}

} // namespace

TEraseOutcome EraseFileAt(int folderFd, const std::string& name, const TEraseOptions& options) {
    if (options.passes < 1)
        return Fail(drBadArgument, EINVAL);
    const TOpenedEntry entry = OpenForErase(folderFd, name);
    switch (entry.kind) {
    case TEraseKind::Failed:
        return entry.outcome;
    case TEraseKind::RemoveOnly:
        return UnlinkOnly(folderFd, name);
    case TEraseKind::Overwrite:
        break;
    }
    return EraseOpened(folderFd, name, entry, options);
}

void EraseFilesAt(const std::vector<TEraseTarget>& targets, const TEraseOptions& options,
                  std::vector<TEraseOutcome>& outcomes,
                  const std::function<void(std::size_t)>& beforeRemoval) {
    outcomes.assign(targets.size(), TEraseOutcome{});
    if (options.passes < 1) {
        std::fill(outcomes.begin(), outcomes.end(), Fail(drBadArgument, EINVAL));
        return;
    }
    std::vector<TPendingErase> pending;
    pending.reserve(targets.size());
    // Overwrite, push to the disk, and only then, file by file in the group's order, remove.
    auto erasePending = [&] {
        OverwriteTogether(pending, options, outcomes);
        for (const TPendingErase& file : pending) {
            const TEraseTarget& target = targets[file.index];
            TEraseOutcome& outcome = outcomes[file.index];
            if (outcome.code != drSuccess)
                continue;
            if (beforeRemoval)
                beforeRemoval(file.index);
            outcome = file.alone ? EraseFileAt(target.folderFd, target.name, options)
                                 : RemoveOverwritten(target.folderFd, target.name, file.file.get());
        }
        pending.clear();
    };
    for (std::size_t i = 0; i < targets.size(); ++i) {
        const TEraseTarget& target = targets[i];
        TOpenedEntry entry = OpenForErase(target.folderFd, target.name);
        if (entry.kind == TEraseKind::Failed && OutOfDescriptors(entry.outcome.cause) &&
            !pending.empty()) {
            erasePending(); // closes what the group holds open
            entry = OpenForErase(target.folderFd, target.name);
        }
        if (entry.kind == TEraseKind::Failed)
            outcomes[i] = entry.outcome;
        else if (entry.kind == TEraseKind::RemoveOnly || entry.size > options.progressThreshold)
            pending.push_back({i, FileDescriptor(-1), 0, true}); // looked at again in its turn
        else
            pending.push_back({i, std::move(entry.file), entry.size, false});
    }
    erasePending();
}
