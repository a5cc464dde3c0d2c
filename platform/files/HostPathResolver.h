#pragma once
// Windows paths to host paths inside the mapped drives. Names resolve without regard to case
// (the exact name first, then a case-insensitive match from the folder's listing). Symbolic
// links inside a drive are followed while they lead into a mapped drive; a link that leads
// anywhere else is never followed and the path answers ERROR_ACCESS_DENIED (not "missing", so
// that no caller goes on to create a file through the link).
//
// The common case costs one openat2 (RESOLVE_BENEATH) on the path as written; the kernel then
// guarantees it stays beneath the drive root. Misses and links that leave the root are walked
// name by name, each link's target checked against the drives.
#include "platform/files/DirectoryNameCache.h"
#include "platform/files/DriveMap.h"
#include "platform/files/WindowsPath.h"

#include <array>
#include <optional>
#include <string>

namespace platform {

enum class ResolveMode {
    Existing,  // the whole path must exist
    ForCreate, // the parent must exist; the last name may be new
};
enum class FinalLink {
    Follow, // a link in the last place resolves to its (contained) target
    Keep,   // the link itself is the object (delete, move, remove folder)
};

struct ResolvedPath {
    std::string host;
    bool exists = false;
};

class HostPathResolver {
public:
    explicit HostPathResolver(DriveMap drives);
    ~HostPathResolver();
    HostPathResolver(const HostPathResolver&) = delete;
    HostPathResolver& operator=(const HostPathResolver&) = delete;

    const DriveMap& drives() const { return drives_; }

    // The host path, or nothing with the last error set: ERROR_PATH_NOT_FOUND (unmapped drive,
    // missing or non-folder parent), ERROR_FILE_NOT_FOUND (missing last name, Existing),
    // ERROR_ACCESS_DENIED (a link out of the drives), ERROR_CANT_RESOLVE_FILENAME (link loop).
    std::optional<ResolvedPath> resolve(const WindowsPath& path, ResolveMode mode, FinalLink link);

    // The host path of `path` when its names exist exactly as written and none of them is a
    // symbolic link: the path is then its own final path. One openat2; nothing otherwise.
    std::optional<std::string> hostWithoutLinks(const WindowsPath& path) const;

    // Changes made through the file layer keep the name cache current.
    void forgetFolder(const std::string& hostDir) { names_.forget(hostDir); }
    void forgetAll() { names_.clear(); }

private:
    int rootFd(char drive) const;
    std::optional<ResolvedPath> openAsWritten(const WindowsPath& path, FinalLink link);
    std::optional<ResolvedPath> openFromListings(const WindowsPath& path, FinalLink link);
    std::optional<ResolvedPath> walk(const WindowsPath& path, ResolveMode mode, FinalLink link);

    DriveMap drives_;
    std::array<int, 26> rootFds_;
    DirectoryNameCache names_;
};

} // namespace platform
