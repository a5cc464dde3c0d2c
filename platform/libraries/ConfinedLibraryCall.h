#pragma once
// Calls an entry point of a machine library (no arguments, an HRESULT back) in a child process
// that loads the library there, confined by the kernel where it can be (sandbox/Confinement.h).
// Whatever the library's code does (faults, exits, loops, writes), this program goes on and
// learns what happened.
#include "platform/machine/Machine.h"

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

struct LibraryCallResult {
    enum class Outcome {
        Returned,     // `result` holds the entry point's answer
        NotLoaded,    // `error`: the Windows code MachineLibrary::load answers
        NoEntryPoint, // the library has no such entry point
        Faulted,      // the child ended by a signal; `detail` names it
        Exited,       // the library ended the child before the call returned; `detail`
        TimedOut,     // the call ran past the time limit and was ended
        NotStarted,   // no child could be started; `error` says why
    };
    Outcome outcome = Outcome::NotStarted;
    int32_t result = 0;
    uint32_t error = 0;
    std::string detail;
    bool confined = false; // the child ran inside the kernel's namespaces
};

LibraryCallResult CallLibraryEntryPoint(Machine& machine, std::string_view windowsPath,
                                        const std::string& entryPoint,
                                        std::chrono::milliseconds timeLimit);

} // namespace platform
