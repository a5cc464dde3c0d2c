#include "platform/sandbox/PidNamespace.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

namespace platform {

namespace {

bool WriteProcFile(const char* path, const std::string& text) {
    std::ofstream out(path);
    out << text;
    out.flush();
    return static_cast<bool>(out);
}

std::string Reason(const std::string& what) {
    return what + ": " + std::strerror(errno);
}

} // namespace

std::optional<std::string> MoveIntoPidNamespace() {
    if (unshare(CLONE_NEWPID) != 0)
        return Reason("the kernel refuses a PID namespace");
    const pid_t first = fork();
    if (first < 0)
        return Reason("cannot start the PID namespace's first process");
    if (first > 0) {
        // Nothing of the caller's work is left here: only the first process's end.
        int status = 0;
        while (waitpid(first, &status, 0) < 0 && errno == EINTR) {
        }
        _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
    }
    if (mount("proc", "/proc", "proc", MS_NOSUID | MS_NODEV | MS_NOEXEC, nullptr) != 0)
        return Reason("cannot show the PID namespace in /proc");
    return std::nullopt;
}

bool PrivatePidNamespaceAvailable() {
    static const bool available = [] {
        const pid_t child = fork();
        if (child == 0) {
            const uid_t uid = getuid();
            const gid_t gid = getgid();
            if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0 ||
                !WriteProcFile("/proc/self/setgroups", "deny") ||
                !WriteProcFile("/proc/self/uid_map",
                               std::to_string(uid) + " " + std::to_string(uid) + " 1") ||
                !WriteProcFile("/proc/self/gid_map",
                               std::to_string(gid) + " " + std::to_string(gid) + " 1") ||
                mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
                _exit(1);
            _exit(MoveIntoPidNamespace() ? 1 : 0);
        }
        int status = 0;
        return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) &&
               WEXITSTATUS(status) == 0;
    }();
    return available;
}

} // namespace platform
