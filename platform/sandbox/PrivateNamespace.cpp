/*
 * Puts the calling process into a new user and mount namespace, with its own uid and gid each
 * mapped to itself, and formats errno reasons. The steps keep a fixed order: read the ids,
 * unshare, deny setgroups before gid_map (which an unprivileged writer needs), write both maps,
 * then make every mount private.
 */
#include "platform/sandbox/PrivateNamespace.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

namespace platform {

namespace {

bool WriteProcFile(const char* path, const std::string& text) {
    std::ofstream out(path);
    out << text;
    out.flush();
    // Flushing and then testing the stream makes a write that the kernel rejected show as false.
    return static_cast<bool>(out);
}

} // namespace

std::string ErrnoReason(const std::string& what) {
    return what + ": " + std::strerror(errno);
}

std::optional<std::string> EnterPrivateUserAndMountNamespace() {
    // The ids are read before unshare, because after it and until the maps are written they no
    // longer read as the real user.
    const uid_t uid = getuid();
    const gid_t gid = getgid();
    if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
        return ErrnoReason("the kernel refuses a user and mount namespace");
    if (!WriteProcFile("/proc/self/setgroups", "deny") ||
        !WriteProcFile("/proc/self/uid_map",
                       std::to_string(uid) + " " + std::to_string(uid) + " 1") ||
        !WriteProcFile("/proc/self/gid_map",
                       std::to_string(gid) + " " + std::to_string(gid) + " 1"))
        return ErrnoReason("cannot map the user into the namespace");
    // Making every mount private stops mounts made later in this namespace from reaching the
    // host's mounts.
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return ErrnoReason("cannot make the mounts private");
    return std::nullopt;
}

} // namespace platform
