#pragma once
// An open process of the machine (OpenProcess), kept by a pidfd so that the handle always
// means the process it was opened for, even when the host reuses its id later.
#include "platform/files/DriveMap.h"
#include "platform/processes/ProcessConstants.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <sys/types.h>

namespace platform {

class ProcessHandle {
public:
    // OpenProcess for a process of the machine (its program lies in one of the drives).
    // Null with ERROR_INVALID_PARAMETER when the id names no process of the machine (as Windows
    // answers for an id that names no process), ERROR_ACCESS_DENIED when the host does not let
    // us act on it.
    static std::unique_ptr<ProcessHandle> open(const DriveMap& drives, uint32_t id);
    // A process this program just started: `child` when it is our own child (its exit code can
    // be had), else a detached one.
    static std::unique_ptr<ProcessHandle> adopt(pid_t pid, bool child);
    ~ProcessHandle();
    ProcessHandle(const ProcessHandle&) = delete;
    ProcessHandle& operator=(const ProcessHandle&) = delete;

    uint32_t id() const { return static_cast<uint32_t>(pid_); }
    // TerminateProcess: ends the process at once. False with the last error when it cannot.
    bool terminate(uint32_t exitCode);
    // Asks the process to end (stop of a service's program) without forcing it.
    bool requestEnd();
    // Holds or resumes every thread of the process (pause and continue of a service).
    bool suspend(bool hold);
    // WaitForSingleObject: WAIT_OBJECT_0 once the process ended, WAIT_TIMEOUT when `ms` passed
    // first (INFINITE: no limit), WAIT_FAILED with the last error. While it waits it lets the
    // front end process its messages (platform::processMessages) about ten times a second.
    uint32_t wait(uint32_t ms);
    bool hasEnded() const;
    // GetExitCodeProcess: STILL_ACTIVE while it runs. The code of a program that ended by a
    // signal is 128 plus the signal's number, except after terminate(), whose code it is.
    bool exitCode(uint32_t& code);
    // The moment the process started in the host's clock ticks since boot; with the id it
    // names one process across the lives of several programs.
    uint64_t startTime() const { return startTime_; }

private:
    ProcessHandle(int pidfd, pid_t pid, bool child, uint64_t startTime);
    bool reap();

    int pidfd_;
    pid_t pid_;
    bool child_;
    uint64_t startTime_;
    std::optional<uint32_t> exitCode_;
    std::optional<uint32_t> terminatedWith_;
};

// The start time of a host process (see ProcessHandle::startTime), or nothing when it has ended
// (a zombie has ended too).
std::optional<uint64_t> ProcessStartTime(uint32_t id);

} // namespace platform
