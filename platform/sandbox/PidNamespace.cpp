/*
 * Moves the rest of a process's work into a new PID namespace, and probes once whether that is
 * possible. unshare(CLONE_NEWPID) affects only children made afterwards, so MoveIntoPidNamespace
 * forks. The child becomes the namespace's first process and mounts a fresh /proc, while the
 * parent waits and exits with the child's status. PrivatePidNamespaceAvailable runs the whole
 * sequence, user and mount namespace first, in a throwaway child.
 */
#include "platform/sandbox/PidNamespace.h"

#include "platform/sandbox/PrivateNamespace.h"

#include <cerrno>
#include <cstring>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

namespace platform {

std::optional<std::string> MoveIntoPidNamespace() {
    if (unshare(CLONE_NEWPID) != 0)
        return ErrnoReason("the kernel refuses a PID namespace");
    const pid_t first = fork();
    if (first < 0)
        return ErrnoReason("cannot start the PID namespace's first process");
    if (first > 0) {
        // Nothing of the caller's work is left here: only the first process's end.
        int status = 0;
        // Retries only while the wait is interrupted by a signal.
        while (waitpid(first, &status, 0) < 0 && errno == EINTR) {
        }
        // A child killed by signal N ends this process with 128+N, for example 137 for signal 9.
        _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
    }
    // Mounting proc here, in the namespace's first process, gives a /proc that lists only this
    // namespace.
    if (mount("proc", "/proc", "proc", MS_NOSUID | MS_NODEV | MS_NOEXEC, nullptr) != 0)
        return ErrnoReason("cannot show the PID namespace in /proc");
    return std::nullopt;
}

bool PrivatePidNamespaceAvailable() {
    static const bool available = [] {
        const pid_t child = fork();
        if (child == 0) {
            if (EnterPrivateUserAndMountNamespace())
                _exit(1);
            // Exit 0 comes from the namespace's first process; the forked middle process passes
            // that status on to the waitpid below.
            _exit(MoveIntoPidNamespace() ? 1 : 0);
        }
        int status = 0;
        return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) &&
               WEXITSTATUS(status) == 0;
    }();
    return available;
}

} // namespace platform
