#pragma once
// CreateProcess without application name, with CREATE_NEW_CONSOLE: starts the machine program
// a command line names (CommandLine.h) with the arguments that follow its name, in the
// machine's current folder and the caller's environment, in a session of its own without a
// terminal, so its output never mixes with the caller's.
#include "platform/machine/Machine.h"
#include "platform/processes/ProcessHandle.h"

#include <memory>
#include <string_view>

namespace platform {

enum class ProcessLifetime {
    Detached, // outlives the caller and is never the caller's child
    Child,    // the caller waits for it and reads its exit code
};

// Null with the last error: ERROR_FILE_NOT_FOUND / ERROR_PATH_NOT_FOUND when no program is
// found, ERROR_ACCESS_DENIED when the host may not run the file, ERROR_BAD_EXE_FORMAT when it
// is no program of this computer.
std::unique_ptr<ProcessHandle> CreateMachineProcess(Machine& machine, std::string_view commandLine,
                                                    ProcessLifetime lifetime);
// CreateProcess with an application name: `applicationName` is the program file itself (a
// relative name against the current folder; nothing is searched, no extension added), and the
// program gets the arguments of `commandLine` after the first, which by custom names the
// program. The same errors, and the file system's when the file cannot be reached.
std::unique_ptr<ProcessHandle> CreateMachineProcessForFile(Machine& machine,
                                                           std::string_view applicationName,
                                                           std::string_view commandLine,
                                                           ProcessLifetime lifetime);

} // namespace platform
