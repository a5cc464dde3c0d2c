#pragma once
// Programs of the host copied into a test machine, so that the machine has real programs to
// start, list and end (a copy of "sleep" runs as C:\Tools\sleeper.exe), and a guard that ends
// every process of the machine when a test is over.
#include "platform/machine/Machine.h"

#include <string>
#include <vector>

namespace test_support {

// Copies the host program (a name found in /usr/bin or /bin, or a path) to the Windows path,
// creating its folder, and answers the Windows path.
std::string InstallHostProgram(platform::Machine& machine, const std::string& windowsPath,
                               const std::string& hostProgram);

// The ids of the machine's running processes whose program is `windowsPath` (any case).
std::vector<uint32_t> MachineProcessIds(platform::Machine& machine, const std::string& windowsPath);

// Ends every process of the machine and waits for each; the guard does it when it goes.
void EndMachineProcesses(platform::Machine& machine);

class MachineProcessGuard {
public:
    explicit MachineProcessGuard(platform::Machine& machine) : machine_(machine) {}
    ~MachineProcessGuard() { EndMachineProcesses(machine_); }
    MachineProcessGuard(const MachineProcessGuard&) = delete;
    MachineProcessGuard& operator=(const MachineProcessGuard&) = delete;

private:
    platform::Machine& machine_;
};

} // namespace test_support
