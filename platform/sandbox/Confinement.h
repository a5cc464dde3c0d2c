#pragma once
// Foreign code (a library's entry points, a program a plug-in starts) runs in a child process that
// the kernel confines: user, mount, PID, network, IPC and UTS namespaces through bubblewrap, the
// whole computer read-only, only the machine's folder and its drive folders writable, no network,
// no terminal, and the child dies with its caller. Whatever the code does, the computer outside
// the machine stays as it was.
//
// Where the computer has no bubblewrap or the kernel refuses namespaces, there is no
// confinement: callers then run the code in a plain child process and say so.
#include "platform/machine/Machine.h"

#include <string>
#include <vector>

namespace platform {

// Whether confinement works here (probed once per process).
bool ConfinementAvailable();

// The words that run a program confined for `machine`: the program's own command line follows
// them. Empty when ConfinementAvailable() is false.
std::vector<std::string> ConfinementCommand(const Machine& machine);

// The environment for foreign code: the caller's, without the variables that would make the
// host's loader pull in libraries from elsewhere (LD_PRELOAD, LD_LIBRARY_PATH, LD_AUDIT).
std::vector<std::string> ForeignCodeEnvironment();

} // namespace platform
