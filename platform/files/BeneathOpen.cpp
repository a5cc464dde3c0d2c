/*
 * Opens host paths with openat2 so that resolving them cannot leave a drive root. OpenAt2 is the
 * only place that issues the system call. After the kernel first answers ENOSYS, a shared flag
 * makes every later call fail with ENOSYS without trying again, and BeneathOpenSupported reports
 * that flag. In that case OpenBeneathDrive falls back to a plain open.
 */
#include "platform/files/BeneathOpen.h"

#include "platform/files/DriveMap.h"

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace platform {
namespace {

// Only ever turns from false to true and guards no other data, so relaxed loads are enough.
std::atomic<bool> unsupported{false};

int OpenAt2(int rootFd, const char* relative, int flags, uint64_t resolve) {
    if (unsupported.load(std::memory_order_relaxed)) {
        errno = ENOSYS;
        return -1;
    }
    open_how how{};
    // O_CLOEXEC is added to every open, so a descriptor never stays open in a program started with
    // exec.
    how.flags = static_cast<uint64_t>(flags | O_CLOEXEC);
    how.resolve = resolve;
    const long fd = syscall(SYS_openat2, rootFd, relative, &how, sizeof how);
    // Only ENOSYS is latched. Errors such as EXDEV or ELOOP belong to one path and leave later
    // calls free to try.
    if (fd < 0 && errno == ENOSYS)
        unsupported = true;
    return static_cast<int>(fd);
}

} // namespace

int OpenBeneath(int rootFd, const char* relative, int flags) {
    return OpenAt2(rootFd, relative, flags, RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS);
}

int OpenBeneathWithoutLinks(int rootFd, const char* relative, int flags) {
    return OpenAt2(rootFd, relative, flags, RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS);
}

bool BeneathOpenSupported() {
    return !unsupported.load(std::memory_order_relaxed);
}

int OpenBeneathRoot(const std::string& root, const char* relative, int flags) {
    if (!BeneathOpenSupported()) {
        errno = ENOSYS;
        return -1;
    }
    const int rootFd = open(root.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (rootFd < 0)
        return -1;
    const int fd = OpenBeneath(rootFd, relative, flags);
    // errno is saved because close may overwrite it, and callers test errno for ENOSYS or EXDEV.
    const int error = errno;
    close(rootFd);
    errno = error;
    return fd;
}

int OpenBeneathDrive(const DriveMap& drives, const std::string& hostPath, int flags) {
    const std::optional<char> drive = drives.driveOf(hostPath);
    if (!drive) {
        errno = EXDEV;
        return -1;
    }
    const std::string& root = *drives.hostRoot(*drive);
    const int fd = OpenBeneathRoot(root, RelativeToRoot(root, hostPath).c_str(), flags);
    if (fd < 0 && errno == ENOSYS)
        return open(hostPath.c_str(), flags | O_CLOEXEC);
    return fd;
}

// Assumes hostPath lies inside root. With root "/d", "/d/a/b" gives "a/b"; with root "/", "/x"
// gives "x"; the root itself gives ".".
std::string RelativeToRoot(const std::string& root, const std::string& hostPath) {
    if (hostPath.size() <= root.size())
        return ".";
    return hostPath.substr(root == "/" ? 1 : root.size() + 1);
}

// {"a", "b"} gives "a/b"; an empty list gives ".", which names the root.
std::string RelativeOfNames(const std::vector<std::string>& names) {
    std::string result;
    for (const auto& name : names) {
        if (!result.empty())
            result += '/';
        result += name;
    }
    return result.empty() ? "." : result;
}

} // namespace platform
