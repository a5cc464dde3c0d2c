/*
 * Turns a Windows path into a host path inside the drive map, trying the cheap routes first. For
 * existing objects, where beneath-opens work, resolve tries the names as written and then the
 * names as the cached listings spell them, each confirmed by one open under the drive's root
 * descriptor. Everything else goes to walk, which steps name by name with lstat, matches case
 * through the name cache and splices link targets into the remaining names. Root descriptors are
 * opened once in the constructor and closed in the destructor, and the name cache persists across
 * calls until forgetFolder or forgetAll.
 */
#include "platform/files/HostPathResolver.h"

#include "platform/errors/WinError.h"
#include "platform/files/BeneathOpen.h"
#include "platform/files/NameFolding.h"

#include <cerrno>
#include <climits>
#include <deque>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

constexpr int MaxLinkHops = 40; // as the kernel's own limit

std::string HostPathOf(const std::string& root, const std::string& relative) {
    // "." stands for the root itself. A root of "/" gets no second slash, so "/" and "a" give
    // "/a".
    return relative == "." ? root : (root == "/" ? "/" : root + "/") + relative;
}

// "/a/./b/../c" -> "/a/c", without asking the disk.
std::string LexicallyNormal(const std::string& absolute) {
    // The parts are views into `absolute`. A ".." at the top stays at the root, so "/../x" gives
    // "/x".
    std::vector<std::string_view> parts;
    std::string_view rest = absolute;
    while (!rest.empty()) {
        std::size_t end = rest.find('/');
        std::string_view part = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        if (part.empty() || part == ".")
            continue;
        if (part == "..") {
            if (!parts.empty())
                parts.pop_back();
            continue;
        }
        parts.push_back(part);
    }
    std::string result;
    for (auto part : parts) {
        result += '/';
        result += part;
    }
    return result.empty() ? "/" : result;
}

// Sets the last error and answers nothing, so each failure path is a single return.
std::optional<ResolvedPath> Fail(uint32_t error) {
    SetLastError(error);
    return std::nullopt;
}

} // namespace

HostPathResolver::HostPathResolver(DriveMap drives) : drives_(std::move(drives)) {
    // Unmapped letters keep -1, and so does a root that fails to open, which resolve then treats
    // like an unmapped drive. The indexing expects the map's letters to be upper-case A to Z.
    rootFds_.fill(-1);
    for (char letter : drives_.letters())
        rootFds_[letter - 'A'] =
            open(drives_.hostRoot(letter)->c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
}

HostPathResolver::~HostPathResolver() {
    for (int fd : rootFds_)
        if (fd >= 0)
            close(fd);
}

int HostPathResolver::rootFd(char drive) const {
    // Lower-case letters and other characters give -1, the same as an unmapped drive.
    return drive >= 'A' && drive <= 'Z' ? rootFds_[drive - 'A'] : -1;
}

std::optional<ResolvedPath> HostPathResolver::resolve(const WindowsPath& path, ResolveMode mode,
                                                      FinalLink link) {
    if (!drives_.hostRoot(path.drive) || rootFd(path.drive) < 0)
        return Fail(ERROR_PATH_NOT_FOUND);
    // ForCreate always walks, because these opens cannot report a missing last name as creatable.
    if (mode == ResolveMode::Existing && BeneathOpenSupported()) {
        if (auto found = openAsWritten(path, link))
            return found;
        if (auto found = openFromListings(path, link))
            return found;
    }
    return walk(path, mode, link);
}

std::optional<ResolvedPath> HostPathResolver::openAsWritten(const WindowsPath& path,
                                                            FinalLink link) {
    const std::string relative = RelativeOfNames(path.components);
    // With Keep, O_NOFOLLOW opens a final link itself rather than its target, so the test matches
    // the object the caller will act on.
    const int flags = O_PATH | (link == FinalLink::Keep ? O_NOFOLLOW : 0);
    const int fd = OpenBeneath(rootFd(path.drive), relative.c_str(), flags);
    if (fd < 0)
        return std::nullopt;
    // The descriptor only proves that the path opens beneath the root. The answer is a path
    // string, so the descriptor is closed at once.
    close(fd);
    return ResolvedPath{HostPathOf(*drives_.hostRoot(path.drive), relative), true};
}

std::optional<std::string> HostPathResolver::hostWithoutLinks(const WindowsPath& path) const {
    const std::string* root = drives_.hostRoot(path.drive);
    if (!root || rootFd(path.drive) < 0)
        return std::nullopt;
    const std::string relative = RelativeOfNames(path.components);
    // Without O_NOFOLLOW a link in the last place is refused too.
    const int fd = OpenBeneathWithoutLinks(rootFd(path.drive), relative.c_str(), O_PATH);
    if (fd < 0)
        return std::nullopt;
    close(fd);
    return HostPathOf(*root, relative);
}

// The names in the case the cached listings know them, confirmed by one open beneath the root.
std::optional<ResolvedPath> HostPathResolver::openFromListings(const WindowsPath& path,
                                                               FinalLink link) {
    const std::string& root = *drives_.hostRoot(path.drive);
    std::string host = root;
    for (const auto& name : path.components) {
        // A name the cache cannot match ends this attempt, and resolve falls back to walk, which
        // calls find with the last argument true.
        auto actual = names_.find(rootFd(path.drive), root, host, FoldFileName(name), false);
        if (!actual)
            return std::nullopt;
        // The slash is left out only after the root "/".
        host += (host == "/" ? "" : "/") + *actual;
    }
    const std::string relative = RelativeToRoot(root, host);
    const int flags = O_PATH | (link == FinalLink::Keep ? O_NOFOLLOW : 0);
    const int fd = OpenBeneath(rootFd(path.drive), relative.c_str(), flags);
    if (fd < 0)
        return std::nullopt;
    close(fd);
    return ResolvedPath{host, true};
}

// Name by name from the drive root. `current` never holds a link: every step is checked with
// lstat, and links are replaced by their targets once those are known to lie in a drive.
std::optional<ResolvedPath> HostPathResolver::walk(const WindowsPath& path, ResolveMode mode,
                                                   FinalLink link) {
    char drive = path.drive;
    std::string current = *drives_.hostRoot(drive);
    // A deque, because link targets are pushed onto the front of the names still to go.
    std::deque<std::string> pending(path.components.begin(), path.components.end());
    int hops = 0;
    auto join = [](const std::string& dir, const std::string& name) {
        return (dir == "/" ? dir : dir + "/") + name;
    };

    while (!pending.empty()) {
        const std::string name = std::move(pending.front());
        pending.pop_front();
        const bool last = pending.empty();
        std::string candidate = join(current, name);
        struct stat st;
        // The exact spelling is tried first. Only ENOENT moves on to a case-insensitive match, and
        // ENOTDIR means a parent was not a folder.
        if (lstat(candidate.c_str(), &st) != 0) {
            if (errno != ENOENT)
                return Fail(errno == ENOTDIR ? ERROR_PATH_NOT_FOUND : WinErrorFromErrno(errno));
            const std::string& root = *drives_.hostRoot(drive);
            auto actual = names_.find(rootFd(drive), root, current, FoldFileName(name), true);
            if (!actual || lstat((candidate = join(current, *actual)).c_str(), &st) != 0) {
                // For ForCreate, a missing last name is returned in the caller's spelling with
                // exists false, so it is created as asked.
                if (last && mode == ResolveMode::ForCreate)
                    return ResolvedPath{join(current, name), false};
                return Fail(last ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND);
            }
        }
        // Links in the middle are always followed. A final link is followed only with Follow;
        // otherwise it is returned as the object itself.
        if (S_ISLNK(st.st_mode) && (!last || link == FinalLink::Follow)) {
            if (++hops > MaxLinkHops)
                return Fail(ERROR_CANT_RESOLVE_FILENAME);
            char target[PATH_MAX];
            // One byte is held back from the buffer. A failed or empty read is refused as access
            // denied.
            const ssize_t length = readlink(candidate.c_str(), target, sizeof target - 1);
            if (length <= 0)
                return Fail(ERROR_ACCESS_DENIED);
            const std::string text(target, static_cast<std::size_t>(length));
            // A relative target is taken from the link's folder, which holds no link, and is then
            // normalised without touching the disk.
            const std::string normal =
                LexicallyNormal(text.front() == '/' ? text : current + "/" + text);
            const std::optional<char> targetDrive = drives_.driveOf(normal);
            if (!targetDrive)
                return Fail(ERROR_ACCESS_DENIED); // leads out of the machine: never followed
            drive = *targetDrive;
            // The walk restarts from the target drive's root with the target's names ahead of the
            // names left. For example, if D maps to /mnt/d, a link to /mnt/d/x with "y" still
            // pending continues with "x" and then "y" from D's root.
            current = *drives_.hostRoot(drive);
            const std::string below = RelativeToRoot(current, normal);
            std::deque<std::string> targetNames;
            // A target that equals the root gives "." and adds no names.
            for (std::size_t pos = 0; below != "." && pos <= below.size();) {
                std::size_t end = below.find('/', pos);
                if (end == std::string::npos)
                    end = below.size();
                targetNames.push_back(below.substr(pos, end - pos));
                pos = end + 1;
            }
            pending.insert(pending.begin(), targetNames.begin(), targetNames.end());
            continue;
        }
        // Only the last name may be something other than a folder.
        if (!last && !S_ISDIR(st.st_mode))
            return Fail(ERROR_PATH_NOT_FOUND);
        current = std::move(candidate);
    }
    return ResolvedPath{current, true};
}

} // namespace platform
