#include "platform/files/BeneathOpen.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace platform {
namespace {
std::atomic<bool> unsupported{false};
}

int OpenBeneath(int rootFd, const char* relative, int flags) {
    if (unsupported.load(std::memory_order_relaxed)) {
        errno = ENOSYS;
        return -1;
    }
    open_how how{};
    how.flags = static_cast<uint64_t>(flags | O_CLOEXEC);
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
    const long fd = syscall(SYS_openat2, rootFd, relative, &how, sizeof how);
    if (fd < 0 && errno == ENOSYS)
        unsupported = true;
    return static_cast<int>(fd);
}

bool BeneathOpenSupported() {
    return !unsupported.load(std::memory_order_relaxed);
}

std::string RelativeToRoot(const std::string& root, const std::string& hostPath) {
    if (hostPath.size() <= root.size())
        return ".";
    return hostPath.substr(root == "/" ? 1 : root.size() + 1);
}

} // namespace platform
