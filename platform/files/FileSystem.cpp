/*
 * Provides Windows-style file calls over the host file system. Each call parses the path against
 * the current folder, resolves it through the resolver to a host path, and, for changes, checks
 * the token's rights on both the written path and the place links actually reached. It then
 * answers from stat, statvfs or the metadata helpers, reporting failure through SetLastError. The
 * current folder and the token share stateMutex_, and each is copied out under the lock so that no
 * lock is held during disk work. findFirst builds the FindSearch objects that walk folders.
 */
#include "platform/files/FileSystem.h"

#include "platform/errors/WinError.h"
#include "platform/files/BeneathOpen.h"

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <sys/stat.h>
#include <sys/statvfs.h>

namespace platform {
namespace {

// The Windows path of a host path inside a drive (used to check rights where links took a
// path into another folder than the one written).
std::optional<WindowsPath> WindowsPathOfHost(const DriveMap& drives, const std::string& host) {
    const std::optional<char> drive = drives.driveOf(host);
    if (!drive)
        return std::nullopt;
    WindowsPath path;
    path.drive = *drive;
    const std::string below = RelativeToRoot(*drives.hostRoot(*drive), host);
    // A relative path of "." (the drive root itself) gives no components; otherwise each
    // '/'-separated piece becomes one, so "x/y" gives x then y.
    for (std::size_t pos = 0; below != "." && pos <= below.size();) {
        std::size_t end = below.find('/', pos);
        if (end == std::string::npos)
            end = below.size();
        path.components.push_back(below.substr(pos, end - pos));
        pos = end + 1;
    }
    return path;
}

// Sets the Windows error and returns false, so callers can write return Fail(...).
bool Fail(uint32_t error) {
    SetLastError(error);
    return false;
}

} // namespace

FileSystem::FileSystem(DriveMap drives, FileToken token, DelayedRenameRecorder recordDelayedRename,
                       SystemFolderLayout layout)
    : resolver_(std::move(drives)), recordDelayedRename_(std::move(recordDelayedRename)),
      layout_(std::move(layout)), token_(std::move(token)) {
    // The current folder starts on the layout's system drive.
    currentFolder_.drive = layout_.systemDrive;
}

FileToken FileSystem::token() const {
    std::lock_guard lock(stateMutex_);
    return token_;
}

void FileSystem::setToken(FileToken token) {
    std::lock_guard lock(stateMutex_);
    token_ = std::move(token);
}

bool FileSystem::parse(std::string_view path, WindowsPath& out) const {
    // A path with its drive and root ("C:\...") never reads the current folder: no copy of it.
    const bool fullyQualified =
        path.size() >= 3 && path[1] == ':' && (path[2] == '\\' || path[2] == '/') &&
        ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
    // The current folder is copied under the lock and parsing runs after the lock is released.
    WindowsPath current;
    if (!fullyQualified) {
        std::lock_guard lock(stateMutex_);
        current = currentFolder_;
    }
    if (uint32_t error = ParseWindowsPath(path, current, out))
        return Fail(error);
    return true;
}

bool FileSystem::mayChange(const WindowsPath& path, const std::string& hostPath) const {
    // The token is copied once, so a setToken during the check cannot change the outcome halfway
    // through.
    const FileToken current = token();
    if (current.elevated)
        return true;
    if (!StandardUserMayChange(path, layout_, current.userName))
        return false;
    const std::optional<WindowsPath> reached = WindowsPathOfHost(drives(), hostPath);
    // Both the written path and the path that links led to must be changeable; a host path outside
    // every drive gives no second check.
    return !reached || StandardUserMayChange(*reached, layout_, current.userName);
}

std::optional<ResolvedPath> FileSystem::resolveParsed(const WindowsPath& path, ResolveMode mode,
                                                      FinalLink link) {
    std::optional<ResolvedPath> resolved = resolver_.resolve(path, mode, link);
    // "C:\dir\file.txt\" names neither the file nor a folder.
    struct stat st;
    // The check applies only to an existing target, so a path that is still to be created passes
    // through with its trailing separator.
    if (resolved && resolved->exists && path.trailingSeparator &&
        (stat(resolved->host.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))) {
        SetLastError(ERROR_INVALID_NAME);
        return std::nullopt;
    }
    return resolved;
}

void FileSystem::forgetParentOf(const std::string& hostPath) {
    const std::size_t slash = hostPath.rfind('/');
    // The parent of "/a" is "/" (slash at index 0), and of "/a/b" it is "/a"; the resolver drops
    // what it cached for that folder.
    resolver_.forgetFolder(slash == 0 ? "/" : hostPath.substr(0, slash));
}

std::string FileSystem::currentFolder() const {
    std::lock_guard lock(stateMutex_);
    return currentFolder_.text();
}

bool FileSystem::setCurrentFolder(std::string_view path) {
    WindowsPath parsed;
    if (!parse(path, parsed))
        return false;
    auto resolved = resolveParsed(parsed, ResolveMode::Existing, FinalLink::Follow);
    struct stat st;
    if (!resolved)
        return false;
    // The host path is stat-ed following links, so a link to a folder is accepted as a current
    // folder.
    if (stat(resolved->host.c_str(), &st) != 0)
        return Fail(WinErrorFromErrno(errno));
    if (!S_ISDIR(st.st_mode))
        return Fail(ERROR_DIRECTORY);
    std::lock_guard lock(stateMutex_);
    // The parsed Windows path is stored, not the host path, so later relative paths build on what
    // was written.
    currentFolder_ = std::move(parsed);
    return true;
}

std::optional<WindowsPath> FileSystem::fullPath(std::string_view path) const {
    WindowsPath parsed;
    if (!parse(path, parsed))
        return std::nullopt;
    return parsed;
}

std::optional<std::string> FileSystem::resolve(std::string_view path, Access access,
                                               ResolveMode mode, FinalLink link) {
    WindowsPath parsed;
    if (!parse(path, parsed))
        return std::nullopt;
    auto resolved = resolveParsed(parsed, mode, link);
    if (!resolved)
        return std::nullopt;
    // Only Access::Change checks rights; reads succeed once the path resolves.
    if (access == Access::Change && !mayChange(parsed, resolved->host)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return std::nullopt;
    }
    return resolved->host;
}

bool FileSystem::fileExists(std::string_view path) {
    auto host = resolve(path, Access::Read);
    struct stat st;
    return host && stat(host->c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool FileSystem::directoryExists(std::string_view path) {
    auto host = resolve(path, Access::Read);
    struct stat st;
    return host && stat(host->c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

uint32_t FileSystem::getFileAttributes(std::string_view path) {
    auto host = resolve(path, Access::Read);
    return host ? ReadAttributes(*host) : INVALID_FILE_ATTRIBUTES;
}

std::optional<std::string> FileSystem::resolveForMetadataChange(std::string_view path) {
    auto host = resolve(path, Access::Change);
    struct stat st;
    // A file with more than one hard link is refused: attributes or times set through this name
    // would apply to every other name of the same file as well.
    if (host && stat(host->c_str(), &st) == 0 && !S_ISDIR(st.st_mode) && st.st_nlink > 1) {
        SetLastError(ERROR_ACCESS_DENIED);
        return std::nullopt;
    }
    return host;
}

bool FileSystem::setFileAttributes(std::string_view path, uint32_t attributes) {
    auto host = resolveForMetadataChange(path);
    return host && WriteAttributes(*host, attributes);
}

bool FileSystem::getFileTimes(std::string_view path, FileTimes& times) {
    auto host = resolve(path, Access::Read);
    return host && ReadTimes(*host, times);
}

bool FileSystem::setFileTimes(std::string_view path, std::optional<FILETIME> creation,
                              std::optional<FILETIME> lastAccess,
                              std::optional<FILETIME> lastWrite) {
    auto host = resolveForMetadataChange(path);
    return host && WriteTimes(*host, creation, lastAccess, lastWrite);
}

std::optional<std::string> FileSystem::finalPathName(std::string_view path) {
    // Most paths are written as on disk and lead through no link: one open that refuses links
    // answers for them, where resolving and realpath would look at every name (the protection
    // test asks once per folder of a walk).
    WindowsPath parsed;
    if (!parse(path, parsed))
        return std::nullopt;
    // Fast path: a host path reached without links that lies in a drive is answered directly.
    // Otherwise the full resolve and realpath below run.
    if (const std::optional<std::string> direct = resolver_.hostWithoutLinks(parsed))
        if (const std::optional<WindowsPath> reached = WindowsPathOfHost(drives(), *direct))
            return reached->text();
    auto host = resolveParsed(parsed, ResolveMode::Existing, FinalLink::Follow);
    if (!host)
        return std::nullopt;
    // realpath with a null buffer allocates its result, which the unique_ptr frees with std::free.
    std::unique_ptr<char, decltype(&std::free)> real(realpath(host->host.c_str(), nullptr),
                                                     &std::free);
    if (!real) {
        SetLastError(WinErrorFromErrno(errno));
        return std::nullopt;
    }
    // The canonical path, with links resolved and names as on disk, is mapped back to its drive
    // for the answer.
    const std::optional<WindowsPath> reached = WindowsPathOfHost(drives(), real.get());
    if (!reached) {
        SetLastError(ERROR_ACCESS_DENIED); // swapped for a link out of the machine meanwhile
        return std::nullopt;
    }
    return reached->text();
}

uint32_t FileSystem::numberOfLinks(std::string_view path) {
    auto host = resolve(path, Access::Read);
    struct stat st;
    if (!host)
        return 0;
    if (stat(host->c_str(), &st) != 0) {
        SetLastError(WinErrorFromErrno(errno));
        return 0;
    }
    return static_cast<uint32_t>(st.st_nlink);
}

bool FileSystem::getDiskFreeSpace(std::string_view path, DiskSpace& space) {
    auto host = resolve(path, Access::Read);
    if (!host)
        return false;
    struct statvfs vfs;
    if (statvfs(host->c_str(), &vfs) != 0)
        return Fail(WinErrorFromErrno(errno));
    // f_frsize is preferred and f_bsize is used when it is zero; for example, 1000 available
    // blocks of 4096 bytes give 4096000 bytes to the caller.
    const uint64_t unit = vfs.f_frsize ? vfs.f_frsize : vfs.f_bsize;
    space.freeBytesAvailableToCaller = uint64_t(vfs.f_bavail) * unit;
    space.totalBytes = uint64_t(vfs.f_blocks) * unit;
    space.totalFreeBytes = uint64_t(vfs.f_bfree) * unit;
    space.bytesPerSector = 512;
    // A 4096-byte block gives 8 sectors per cluster; a block smaller than 512 bytes would give 0,
    // which is raised to 1.
    space.sectorsPerCluster = std::max<uint32_t>(1, static_cast<uint32_t>(vfs.f_bsize / 512));
    return true;
}

std::unique_ptr<FindSearch> FileSystem::findFirst(std::string_view pattern) {
    WindowsPath current;
    {
        std::lock_guard lock(stateMutex_);
        current = currentFolder_;
    }
    FindPattern parsed;
    if (uint32_t error = ParseFindPattern(pattern, current, parsed)) {
        SetLastError(error);
        return nullptr;
    }
    std::unique_ptr<FindSearch> search;
    // A literal name is resolved with FinalLink::Keep, so a link is reported as itself. The search
    // is rooted at the entry's host parent and takes its name as found on disk. DT_UNKNOWN makes
    // take look at the disk to learn the entry's type.
    if (parsed.literal) {
        // One name: the entry itself, under the name it has on disk.
        WindowsPath full = parsed.folder;
        full.components.push_back(parsed.mask);
        auto entry = resolveParsed(full, ResolveMode::Existing, FinalLink::Keep);
        if (!entry)
            return nullptr;
        const std::size_t slash = entry->host.rfind('/');
        search.reset(new FindSearch(resolver_, parsed.folder, entry->host.substr(0, slash), "*"));
        if (!search->take(entry->host.substr(slash + 1), DT_UNKNOWN)) {
            SetLastError(ERROR_FILE_NOT_FOUND);
            return nullptr;
        }
        return search;
    }
    auto folder = resolveParsed(parsed.folder, ResolveMode::Existing, FinalLink::Follow);
    if (!folder) {
        // A missing folder is reported as ERROR_PATH_NOT_FOUND, since the folder is missing and
        // not a matching name.
        if (GetLastError() == ERROR_FILE_NOT_FOUND)
            SetLastError(ERROR_PATH_NOT_FOUND);
        return nullptr;
    }
    search.reset(new FindSearch(resolver_, parsed.folder, folder->host, parsed.mask));
    if (!search->openListing())
        return nullptr;
    // No match at all gives ERROR_FILE_NOT_FOUND in place of the ERROR_NO_MORE_FILES that next
    // sets.
    if (!search->next()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return nullptr;
    }
    return search;
}

bool FileSystem::canOpenExclusively(std::string_view path, const OpenFileSnapshot* snapshot) {
    WindowsPath parsed;
    if (!parse(path, parsed))
        return false;
    auto resolved = resolveParsed(parsed, ResolveMode::Existing, FinalLink::Follow);
    if (!resolved)
        return false;
    struct stat st;
    if (stat(resolved->host.c_str(), &st) != 0)
        return Fail(WinErrorFromErrno(errno));
    // Folders, read-only files and paths the token may not change are refused before any sharing
    // check.
    if (S_ISDIR(st.st_mode) || IsReadOnlyFile(st) || !mayChange(parsed, resolved->host))
        return Fail(ERROR_ACCESS_DENIED);
    // A snapshot that is passed in answers from what it recorded; without one, the other processes
    // are checked on each call.
    const bool held = snapshot ? snapshot->holds(st.st_dev, st.st_ino)
                               : OpenFileSnapshot::IsHeldByOtherProcess(st.st_dev, st.st_ino);
    if (held)
        return Fail(ERROR_SHARING_VIOLATION);
    return true;
}

} // namespace platform
