#include "platform/processes/MachineProcesses.h"

#include "platform/errors/WinError.h"
#include "platform/processes/ProcessHandle.h"
#include "platform/sandbox/Confinement.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <dirent.h>
#include <fstream>
#include <unistd.h>

namespace platform {

namespace {

// The program of a process as the kernel names it: a canonical host path.
std::optional<std::string> ProgramOf(const std::string& pidText) {
    char target[PATH_MAX];
    const ssize_t length =
        readlink(("/proc/" + pidText + "/exe").c_str(), target, sizeof target - 1);
    if (length <= 0)
        return std::nullopt;
    std::string path(target, static_cast<std::size_t>(length));
    if (path.ends_with(" (deleted)"))
        return std::nullopt;
    return path;
}

// The arguments of a process (its command line split at NULs); empty when it cannot be read.
std::vector<std::string> ArgumentsOf(const std::string& pidText) {
    std::vector<std::string> arguments;
    std::ifstream in("/proc/" + pidText + "/cmdline", std::ios::binary);
    for (std::string argument; std::getline(in, argument, '\0');)
        arguments.push_back(argument);
    return arguments;
}

// The machine program a process runs: its program file on the drives, or a script on the drives
// that a host interpreter runs ("/bin/sh C:\Tools\x.cmd" as the kernel starts a "#!" script).
std::optional<std::string> MachineProgramOf(const DriveMap& drives, const std::string& pidText) {
    const std::optional<std::string> program = ProgramOf(pidText);
    if (!program)
        return std::nullopt;
    if (std::optional<std::string> path = drives.windowsPathOf(*program))
        return path;
    const std::vector<std::string> arguments = ArgumentsOf(pidText);
    if (arguments.size() >= 2 && arguments[1].starts_with('/'))
        return drives.windowsPathOf(arguments[1]);
    return std::nullopt;
}

// Whether the process carries the mark its confinement for the machine in that folder gave it
// (and that everything it starts inherits).
bool CarriesMachineMark(const std::string& pidText, const std::string& mark) {
    std::ifstream in("/proc/" + pidText + "/environ", std::ios::binary);
    for (std::string variable; std::getline(in, variable, '\0');)
        if (variable == mark)
            return true;
    return false;
}

bool IsProcessId(const char* name) {
    if (!*name)
        return false;
    for (const char* c = name; *c; ++c)
        if (*c < '0' || *c > '9')
            return false;
    return true;
}

} // namespace

bool ListMachineProcesses(const DriveMap& drives, std::vector<MachineProcess>& processes) {
    processes.clear();
    DIR* proc = opendir("/proc");
    if (!proc) {
        SetLastError(WinErrorFromErrno(errno));
        return false;
    }
    while (const dirent* entry = readdir(proc)) {
        if (!IsProcessId(entry->d_name))
            continue;
        if (std::optional<std::string> path = MachineProgramOf(drives, entry->d_name))
            processes.push_back(
                {static_cast<uint32_t>(std::stoul(entry->d_name)), std::move(*path)});
    }
    closedir(proc);
    return true;
}

std::optional<std::string> MachineProcessPath(const DriveMap& drives, uint32_t id) {
    return MachineProgramOf(drives, std::to_string(id));
}

bool EndMachineProcesses(const DriveMap& drives, const std::string& processMark) {
    std::vector<MachineProcess> processes;
    if (!ListMachineProcesses(drives, processes))
        return false;
    bool allEnded = true;
    for (const MachineProcess& process : processes)
        if (auto handle = ProcessHandle::open(drives, process.id))
            allEnded = handle->terminate(0) && handle->wait(5000) == WAIT_OBJECT_0 && allEnded;
    return (processMark.empty() || EndMarkedProcesses(processMark)) && allEnded;
}

bool EndMarkedProcesses(const std::string& processMark) {
    const std::string mark = std::string(kMachineMarkVariable) + "=" + processMark;
    DIR* proc = opendir("/proc");
    if (!proc)
        return false;
    bool allEnded = true;
    while (const dirent* entry = readdir(proc))
        if (IsProcessId(entry->d_name) && CarriesMachineMark(entry->d_name, mark))
            allEnded = kill(static_cast<pid_t>(std::stol(entry->d_name)), SIGKILL) == 0 && allEnded;
    closedir(proc);
    return allEnded;
}

} // namespace platform
