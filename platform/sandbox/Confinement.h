#pragma once
// Foreign code (a library's entry points, a program a plug-in or a service starts) runs in a
// process that the kernel confines: new user, mount, network, IPC and UTS namespaces, the whole
// computer read-only, only the machine's folder and its drive folders writable, no network. The
// program `tralvine-confine` sets them up and then becomes the program, so the confined program
// keeps the process the caller started (its id, exit code and signals).
//
// Every confined process carries the machine's mark (kMachineMarkVariable, the machine's
// canonical folder), which all it starts inherit.
//
// Where the kernel refuses namespaces there is no confinement: callers then run the code in a
// plain child process.
#include "platform/machine/Machine.h"

#include <filesystem>
#include <string>
#include <vector>

namespace platform {

// The variable that confinement sets to the machine's folder in every process it starts.
inline constexpr const char* kMachineMarkVariable = "TRALVINE_MACHINE";

// Whether confinement works here (probed once per process).
bool ConfinementAvailable();

// The words that run a program confined for `machine`; the program's host path and arguments
// follow them. With `errorFd`, the confining program writes the errno of a failed start there.
// Empty when ConfinementAvailable() is false.
std::vector<std::string> ConfinementCommand(const Machine& machine, int errorFd = -1);

// The environment for foreign code: the caller's, without the variables that would make the
// host's loader pull in libraries from elsewhere (LD_PRELOAD, LD_LIBRARY_PATH, LD_AUDIT).
std::vector<std::string> ForeignCodeEnvironment();

// The null-terminated pointer array that exec takes, over words that outlive it.
std::vector<char*> ExecPointers(std::vector<std::string>& words);

} // namespace platform
