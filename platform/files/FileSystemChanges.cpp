// The operations of FileSystem that change the disk: create, delete, remove, move, copy.
#include "platform/errors/WinError.h"
#include "platform/files/FileSystem.h"
#include "platform/files/HostFileCopy.h"
#include "platform/files/NameFolding.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

// Every failure path ends with `return Fail(code)`, so the Windows code is set in the same step
// that answers false.
bool Fail(uint32_t error) {
    SetLastError(error);
    return false;
}

// Turns a host errno into the matching Windows code through WinErrorFromErrno before setting it as
// the last error.
bool FailErrno(int err) {
    return Fail(WinErrorFromErrno(err));
}

// True when `inner` is `outer` or lies below it (names compared without regard to case).
bool IsSameOrBelow(const WindowsPath& inner, const WindowsPath& outer) {
    // A path on another drive, or one with fewer components, cannot lie below `outer`. Example:
    // inner C:\Work\Sub and outer C:\work have the same drive, 2 >= 1 components, and "Work" folds
    // equal to "work", so the answer is true.
    if (inner.drive != outer.drive || inner.components.size() < outer.components.size())
        return false;
    for (std::size_t i = 0; i < outer.components.size(); ++i)
        if (FoldFileName(inner.components[i]) != FoldFileName(outer.components[i]))
            return false;
    return true;
}

// The text before the last '/': "/m/c/dir/file" gives "/m/c/dir". A string with no '/' comes back
// whole, because rfind answers npos.
std::string ParentOf(const std::string& host) {
    return host.substr(0, host.rfind('/'));
}

} // namespace

bool FileSystem::createOneDirectory(const WindowsPath& path) {
    // ForCreate resolving requires the parent to exist, so this makes exactly one level. A drive
    // root always counts as already existing.
    auto target = resolveParsed(path, ResolveMode::ForCreate, FinalLink::Follow);
    if (!target)
        return false;
    if (target->exists || path.isRoot())
        return Fail(ERROR_ALREADY_EXISTS);
    if (!mayChange(path, target->host))
        return Fail(ERROR_ACCESS_DENIED);
    if (mkdir(target->host.c_str(), 0777) != 0)
        return FailErrno(errno);
    forgetParentOf(target->host);
    return true;
}

bool FileSystem::createDirectory(std::string_view path) {
    WindowsPath parsed;
    return parse(path, parsed) && createOneDirectory(parsed);
}

bool FileSystem::forceDirectories(std::string_view path) {
    WindowsPath parsed;
    if (!parse(path, parsed))
        return false;
    WindowsPath step;
    step.drive = parsed.drive;
    // A path with no components is the drive's root, so resolving it only checks that the drive is
    // mapped.
    if (!resolveParsed(step, ResolveMode::Existing, FinalLink::Follow))
        return false; // no such drive
    for (const auto& name : parsed.components) {
        step.components.push_back(name);
        auto existing = resolveParsed(step, ResolveMode::Existing, FinalLink::Follow);
        struct stat st;
        // stat follows links, so a link that leads to a folder counts as a folder already there
        // and is stepped over.
        if (existing && stat(existing->host.c_str(), &st) == 0) {
            if (!S_ISDIR(st.st_mode))
                return Fail(ERROR_ALREADY_EXISTS); // a file stands where a folder should go
            continue;
        }
        // A resolve that failed with ERROR_ACCESS_DENIED (such as a link leading out of every
        // drive) stops the walk instead of trying a create. Example: for C:\a\b\c with only C:\a
        // present, a is skipped, then b and c are made in turn.
        if (GetLastError() == ERROR_ACCESS_DENIED || !createOneDirectory(step))
            return false;
    }
    return true;
}

bool FileSystem::deleteFile(std::string_view path) {
    WindowsPath parsed;
    if (!parse(path, parsed))
        return false;
    // With FinalLink::Keep and lstat, a link at the path is deleted as itself, and the object it
    // leads to is left alone.
    auto target = resolveParsed(parsed, ResolveMode::Existing, FinalLink::Keep);
    if (!target)
        return false;
    struct stat st;
    if (lstat(target->host.c_str(), &st) != 0)
        return FailErrno(errno);
    if (S_ISDIR(st.st_mode) || !mayChange(parsed, target->host) || IsReadOnlyFile(st))
        return Fail(ERROR_ACCESS_DENIED);
    if (unlink(target->host.c_str()) != 0)
        return FailErrno(errno);
    forgetParentOf(target->host);
    return true;
}

bool FileSystem::removeDirectory(std::string_view path) {
    WindowsPath parsed;
    if (!parse(path, parsed))
        return false;
    if (parsed.isRoot())
        return Fail(ERROR_ACCESS_DENIED);
    auto target = resolveParsed(parsed, ResolveMode::Existing, FinalLink::Keep);
    if (!target)
        return false;
    struct stat st;
    if (lstat(target->host.c_str(), &st) != 0)
        return FailErrno(errno);
    // The link is removed only when following it reaches a folder; a link to a file, or a broken
    // link, answers ERROR_DIRECTORY.
    if (S_ISLNK(st.st_mode)) {
        // A link to a folder is removed as the link, never through it.
        auto linked = resolveParsed(parsed, ResolveMode::Existing, FinalLink::Follow);
        struct stat linkedStat;
        if (!linked || stat(linked->host.c_str(), &linkedStat) != 0 || !S_ISDIR(linkedStat.st_mode))
            return Fail(ERROR_DIRECTORY);
        if (!mayChange(parsed, target->host))
            return Fail(ERROR_ACCESS_DENIED);
        if (unlink(target->host.c_str()) != 0)
            return FailErrno(errno);
        forgetParentOf(target->host);
        return true;
    }
    if (!S_ISDIR(st.st_mode))
        return Fail(ERROR_DIRECTORY);
    if (!mayChange(parsed, target->host) ||
        (AttributesOf(target->host, st) & FILE_ATTRIBUTE_READONLY))
        return Fail(ERROR_ACCESS_DENIED);
    WindowsPath current;
    {
        std::lock_guard lock(stateMutex_);
        current = currentFolder_;
    }
    // Example: with the current folder at C:\Work\Sub, removing C:\work is refused, because the
    // current folder lies inside it.
    if (IsSameOrBelow(current, parsed))
        return Fail(ERROR_SHARING_VIOLATION); // the process's current folder is in use
    if (rmdir(target->host.c_str()) != 0)
        return FailErrno(errno);
    forgetParentOf(target->host);
    resolver_.forgetFolder(target->host);
    return true;
}

bool FileSystem::moveFile(std::string_view source, std::string_view target) {
    return moveFileEx(source, target, MOVEFILE_COPY_ALLOWED);
}

bool FileSystem::moveFileEx(std::string_view source, std::string_view target, uint32_t flags) {
    // A delayed move is only recorded, never done now. Copying is not allowed together with the
    // delay.
    if (flags & MOVEFILE_DELAY_UNTIL_REBOOT) {
        if (flags & MOVEFILE_COPY_ALLOWED)
            return Fail(ERROR_INVALID_PARAMETER);
        return recordDelayedMove(source, target, flags);
    }
    // An empty target means "delete" only for a delayed move; for an immediate move it is invalid.
    if (target.empty())
        return Fail(ERROR_INVALID_PARAMETER);
    WindowsPath from, to;
    return parse(source, from) && parse(target, to) && moveOnDisk(from, to, flags);
}

bool FileSystem::recordDelayedMove(std::string_view source, std::string_view target,
                                   uint32_t flags) {
    WindowsPath from;
    if (!parse(source, from))
        return false;
    std::string targetText;
    if (!target.empty()) {
        WindowsPath to;
        if (!parse(target, to))
            return false;
        targetText =
            std::string(flags & MOVEFILE_REPLACE_EXISTING ? "!" : "") + "\\??\\" + to.text();
    }
    // Without a recorder the answer is ERROR_ACCESS_DENIED, the same code a recorder gives when it
    // may not write HKLM.
    if (!recordDelayedRename_)
        return Fail(ERROR_ACCESS_DENIED);
    if (uint32_t error = recordDelayedRename_("\\??\\" + from.text(), targetText))
        return Fail(error);
    return true;
}

bool FileSystem::moveOnDisk(const WindowsPath& source, const WindowsPath& target, uint32_t flags) {
    // Source and target are both resolved with FinalLink::Keep, so a link is moved as a link and a
    // link at the target is replaced rather than written through.
    auto from = resolveParsed(source, ResolveMode::Existing, FinalLink::Keep);
    if (!from)
        return false;
    struct stat fromStat;
    if (lstat(from->host.c_str(), &fromStat) != 0)
        return FailErrno(errno);
    if (source.isRoot() || !mayChange(source, from->host))
        return Fail(ERROR_ACCESS_DENIED);
    auto to = resolveParsed(target, ResolveMode::ForCreate, FinalLink::Keep);
    if (!to)
        return false;
    if (target.isRoot() || !mayChange(target, to->host))
        return Fail(ERROR_ACCESS_DENIED);
    const bool isFolder = S_ISDIR(fromStat.st_mode);

    std::string destination = to->host;
    // Equal host paths with an existing target mean the two names differ only in letter case. The
    // destination is then rebuilt from the name as written, and when even that matches, nothing
    // needs to move.
    if (to->exists && to->host == from->host) {
        // A change of letter case only: the new name as written.
        destination = ParentOf(to->host) + "/" + target.components.back();
        if (destination == from->host)
            return true;
    } else if (to->exists) {
        if (!(flags & MOVEFILE_REPLACE_EXISTING))
            return Fail(ERROR_ALREADY_EXISTS);
        struct stat toStat;
        if (lstat(to->host.c_str(), &toStat) != 0)
            return FailErrno(errno);
        if (isFolder || S_ISDIR(toStat.st_mode) || IsReadOnlyFile(toStat))
            return Fail(ERROR_ACCESS_DENIED);
    }
    // Example: moving C:\a to C:\a\b is refused. Renaming C:\A to C:\a is exempt, even though it
    // also counts as "same or below".
    if (isFolder && IsSameOrBelow(target, source) && !(to->exists && to->host == from->host))
        return Fail(ERROR_SHARING_VIOLATION); // a folder cannot move into itself

    // Only a distinct existing target may be overwritten with rename. Otherwise RENAME_NOREPLACE
    // makes a name that appeared after resolving fail with EEXIST instead of being overwritten.
    const bool replace = to->exists && to->host != from->host;
    int renamed = -1;
    // err starts as EXDEV, so moves between drives skip the rename and go straight to the copy
    // branch.
    int err = EXDEV;
    if (source.drive == target.drive) {
        renamed = replace ? rename(from->host.c_str(), destination.c_str())
                          : renameat2(AT_FDCWD, from->host.c_str(), AT_FDCWD, destination.c_str(),
                                      RENAME_NOREPLACE);
        err = errno;
    }
    if (renamed != 0) {
        if (err != EXDEV)
            return FailErrno(err == EEXIST ? EEXIST : err);
        // Another volume: files are copied and the source deleted, as MOVEFILE_COPY_ALLOWED
        // lets Windows do; folders and links do not move between volumes.
        if (!(flags & MOVEFILE_COPY_ALLOWED) || !S_ISREG(fromStat.st_mode))
            return Fail(ERROR_NOT_SAME_DEVICE);
        if (!CopyHostFile(from->host, destination, replace))
            return false;
        // If the source cannot be deleted, the fresh copy is removed again so the file does not
        // exist under both names.
        if (unlink(from->host.c_str()) != 0) {
            const int unlinkErr = errno;
            unlink(destination.c_str()); // keep one copy, not two
            return FailErrno(unlinkErr);
        }
    }
    forgetParentOf(from->host);
    forgetParentOf(destination);
    if (isFolder)
        resolver_.forgetAll(); // listings below the old place are stale
    return true;
}

bool FileSystem::copyFile(std::string_view source, std::string_view target, bool failIfExists) {
    WindowsPath from, to;
    if (!parse(source, from) || !parse(target, to))
        return false;
    // The source is followed, so copying a link copies the content of the file it leads to.
    auto input = resolveParsed(from, ResolveMode::Existing, FinalLink::Follow);
    if (!input)
        return false;
    struct stat inputStat;
    if (stat(input->host.c_str(), &inputStat) != 0)
        return FailErrno(errno);
    if (S_ISDIR(inputStat.st_mode))
        return Fail(ERROR_ACCESS_DENIED);
    // A link at the target is the object replaced: the copy never writes through it into the
    // file it leads to.
    auto output = resolveParsed(to, ResolveMode::ForCreate, FinalLink::Keep);
    if (!output)
        return false;
    if (to.isRoot() || !mayChange(to, output->host))
        return Fail(ERROR_ACCESS_DENIED);
    if (output->exists) {
        if (failIfExists)
            return Fail(ERROR_FILE_EXISTS);
        struct stat outputStat;
        if (lstat(output->host.c_str(), &outputStat) != 0)
            return FailErrno(errno);
        // The same device and inode means the target is the source itself, reached through another
        // name or hard link.
        if (outputStat.st_dev == inputStat.st_dev && outputStat.st_ino == inputStat.st_ino)
            return Fail(ERROR_SHARING_VIOLATION); // a file onto itself
        struct stat reached;
        if (S_ISLNK(outputStat.st_mode) && stat(output->host.c_str(), &reached) == 0 &&
            S_ISDIR(reached.st_mode))
            return Fail(ERROR_ACCESS_DENIED); // a link to a folder stands there
        // Windows refuses to overwrite a read-only or hidden target.
        const uint32_t existing = AttributesOf(output->host, outputStat);
        if (S_ISDIR(outputStat.st_mode) ||
            (existing & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN)))
            return Fail(ERROR_ACCESS_DENIED);
    }
    // Here `replace` is true only when failIfExists is false. When the target was absent, a name
    // that appears in the meantime is kept and answered with ERROR_FILE_EXISTS.
    if (!CopyHostFile(input->host, output->host, !failIfExists))
        return false;
    forgetParentOf(output->host);
    return true;
}

} // namespace platform
