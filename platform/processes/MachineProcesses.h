#pragma once
// The running processes of a machine: the host's processes whose program file lies in one of
// the machine's drives (or that run a script that lies there), each with the Windows path of that
// file and its id (the host's process id). A process whose program lies anywhere else is not part
// of the machine and never listed, so nothing a plug-in does can reach it. Processes whose program
// the host does not let us see (other users') are left out, as is a process whose program file was
// deleted.
#include "platform/files/DriveMap.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace platform {

struct MachineProcess {
    uint32_t id = 0;
    std::string path; // "C:\Tools\x.exe"
};

// In the host's order (rising ids). False with the last error when the host's process table
// cannot be read.
bool ListMachineProcesses(const DriveMap& drives, std::vector<MachineProcess>& processes);

// The Windows path of the program of one process, or nothing when the process does not exist
// or its program lies outside the machine.
std::optional<std::string> MachineProcessPath(const DriveMap& drives, uint32_t id);

// Ends every running process of the machine at once and waits up to five seconds for each: what
// goes with a machine whose drives are about to be removed. With a process mark
// (Machine::processMark), also every process that carries it (host programs a machine program
// started). False when one could not be ended.
bool EndMachineProcesses(const DriveMap& drives, const std::string& processMark = {});

// Ends every process that carries the mark (what a machine's programs started, known by their
// mark only), whatever its program. False when one could not be ended.
bool EndMarkedProcesses(const std::string& processMark);

} // namespace platform
