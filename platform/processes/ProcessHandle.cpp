/*
 * Implements ProcessHandle on Linux pidfds. open and adopt obtain a pidfd, signals go through
 * pidfd_send_signal, and an ended process shows as its pidfd turning readable under poll. wait
 * polls in short slices and pumps front-end messages between them, while reap turns an ended
 * process into a cached exit code. Each handle owns its pidfd and closes it on destruction,
 * reaping an ended child first.
 */
#include "platform/processes/ProcessHandle.h"

#include "platform/errors/WinError.h"
#include "platform/machine/MessagePump.h"
#include "platform/processes/MachineProcesses.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fstream>
#include <poll.h>
#include <sstream>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace platform {

namespace {

// The longest single poll in wait, so messages are pumped after at most this much waiting.
constexpr int kPumpIntervalMs = 100;

int PidfdOpen(pid_t pid) {
    return static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
}

// Signal 0 delivers nothing; it only checks that the process lives and may be signalled.
int PidfdSignal(int pidfd, int signal) {
    return static_cast<int>(syscall(SYS_pidfd_send_signal, pidfd, signal, nullptr, 0));
}

bool Fail(uint32_t code) {
    SetLastError(code);
    return false;
}

} // namespace

std::optional<uint64_t> ProcessStartTime(uint32_t id) {
    std::ifstream stat("/proc/" + std::to_string(id) + "/stat");
    std::string text;
    if (!std::getline(stat, text))
        return std::nullopt;
    // The name in parentheses may hold blanks and parentheses; the fields follow the last ")".
    const std::size_t close = text.rfind(')');
    if (close == std::string::npos)
        return std::nullopt;
    // Skips ") " so the first field read is the state, numbered 3.
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    // After the name: state is field 3, starttime field 22. A zombie has ended: it only waits
    // for its parent to collect its exit code.
    for (int number = 3; number <= 22 && fields >> field; ++number) {
        // Z and X mark a process that has ended, so it yields no start time.
        if (number == 3 && (field == "Z" || field == "X"))
            return std::nullopt;
        if (number == 22)
            return std::stoull(field);
    }
    return std::nullopt;
}

ProcessHandle::ProcessHandle(int pidfd, pid_t pid, bool child, uint64_t startTime)
    : pidfd_(pidfd), pid_(pid), child_(child), startTime_(startTime) {}

// reap collects a child only when it has already ended, so a running child is left as it is.
ProcessHandle::~ProcessHandle() {
    if (child_)
        reap(); // a child that ended leaves no zombie behind
    close(pidfd_);
}

std::unique_ptr<ProcessHandle> ProcessHandle::open(const DriveMap& drives, uint32_t id) {
    // Zero and ids above INT32_MAX cannot name a host process through pid_t.
    if (id == 0 || id > static_cast<uint32_t>(INT32_MAX)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    const int pidfd = PidfdOpen(static_cast<pid_t>(id));
    if (pidfd < 0) {
        SetLastError(errno == EPERM || errno == EACCES ? ERROR_ACCESS_DENIED
                                                       : ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // The id may have passed to another process between the listing and the open: the program
    // is read while the pidfd's process still lives, so it is that process's program.
    const std::optional<std::string> path = MachineProcessPath(drives, id);
    // A zombie has no start time, so an ended process is refused here as if it did not exist.
    const std::optional<uint64_t> started = ProcessStartTime(id);
    // The signal check comes after the reads, so the pidfd's process still lived while they were
    // made; only its EPERM, with a path and start time, becomes ERROR_ACCESS_DENIED.
    if (!path || !started || PidfdSignal(pidfd, 0) != 0) {
        const int err = errno;
        close(pidfd);
        SetLastError(path && started && err == EPERM ? ERROR_ACCESS_DENIED
                                                     : ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return std::unique_ptr<ProcessHandle>(
        new ProcessHandle(pidfd, static_cast<pid_t>(id), false, *started));
}

std::unique_ptr<ProcessHandle> ProcessHandle::adopt(pid_t pid, bool child) {
    const int pidfd = PidfdOpen(pid);
    if (pidfd < 0) {
        SetLastError(WinErrorFromErrno(errno));
        return nullptr;
    }
    // A start time that cannot be read is stored as 0.
    return std::unique_ptr<ProcessHandle>(
        new ProcessHandle(pidfd, pid, child, ProcessStartTime(pid).value_or(0)));
}

bool ProcessHandle::terminate(uint32_t exitCode) {
    if (hasEnded())
        return Fail(ERROR_ACCESS_DENIED); // Windows refuses to end a process that has ended
    if (PidfdSignal(pidfd_, SIGKILL) != 0)
        return Fail(errno == EPERM ? ERROR_ACCESS_DENIED : WinErrorFromErrno(errno));
    // SIGKILL carries no exit code, so the requested one is kept for reap to report.
    terminatedWith_ = exitCode;
    return true;
}

bool ProcessHandle::requestEnd() {
    // ESRCH means the process already ended, which counts as success here.
    if (PidfdSignal(pidfd_, SIGTERM) != 0 && errno != ESRCH)
        return Fail(errno == EPERM ? ERROR_ACCESS_DENIED : WinErrorFromErrno(errno));
    PidfdSignal(pidfd_, SIGCONT); // a held process must run to see the request
    return true;
}

bool ProcessHandle::suspend(bool hold) {
    if (PidfdSignal(pidfd_, hold ? SIGSTOP : SIGCONT) != 0 && errno != ESRCH)
        return Fail(errno == EPERM ? ERROR_ACCESS_DENIED : WinErrorFromErrno(errno));
    return true;
}

bool ProcessHandle::hasEnded() const {
    pollfd ready{pidfd_, POLLIN, 0};
    return poll(&ready, 1, 0) > 0;
}

// With ms 250 the slices are 100, 100 and 50, then the deadline check answers from hasEnded;
// INFINITE always polls 100 ms, and EINTR only starts another slice.
uint32_t ProcessHandle::wait(uint32_t ms) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        int slice = kPumpIntervalMs;
        if (ms != INFINITE) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now())
                    .count();
            if (left <= 0)
                return hasEnded() ? WAIT_OBJECT_0 : WAIT_TIMEOUT;
            slice = static_cast<int>(std::min<long long>(left, kPumpIntervalMs));
        }
        pollfd ready{pidfd_, POLLIN, 0};
        const int result = poll(&ready, 1, slice);
        if (result > 0)
            return WAIT_OBJECT_0;
        if (result < 0 && errno != EINTR) {
            SetLastError(WinErrorFromErrno(errno));
            return WAIT_FAILED;
        }
        processMessages();
    }
}

// The first result is cached in exitCode_, so later calls answer without touching the process
// again.
bool ProcessHandle::reap() {
    if (exitCode_)
        return true;
    if (!hasEnded())
        return false;
    if (!child_) {
        exitCode_ = terminatedWith_.value_or(0); // a stranger's exit code is not ours to read
        return true;
    }
    int status = 0;
    // Reached only after hasEnded, so the child's status is already there to collect.
    if (waitpid(pid_, &status, 0) != pid_)
        return false;
    // A child killed by a signal reports 128 plus its number, so SIGKILL without terminate gives
    // 137; after terminate the requested code wins.
    if (WIFEXITED(status))
        exitCode_ = static_cast<uint32_t>(WEXITSTATUS(status));
    else
        exitCode_ = terminatedWith_.value_or(128u + static_cast<uint32_t>(WTERMSIG(status)));
    return true;
}

// Always true; while the process runs, the code is STILL_ACTIVE, 259.
bool ProcessHandle::exitCode(uint32_t& code) {
    code = reap() ? *exitCode_ : STILL_ACTIVE;
    return true;
}

} // namespace platform
