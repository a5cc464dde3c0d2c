#include "platform/processes/MachineProcesses.h"

#include "platform/errors/WinError.h"
#include "platform/processes/ProcessHandle.h"

#include <cerrno>
#include <climits>
#include <dirent.h>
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
        const std::optional<std::string> program = ProgramOf(entry->d_name);
        if (!program)
            continue;
        if (std::optional<std::string> path = drives.windowsPathOf(*program))
            processes.push_back(
                {static_cast<uint32_t>(std::stoul(entry->d_name)), std::move(*path)});
    }
    closedir(proc);
    return true;
}

std::optional<std::string> MachineProcessPath(const DriveMap& drives, uint32_t id) {
    const std::optional<std::string> program = ProgramOf(std::to_string(id));
    if (!program)
        return std::nullopt;
    return drives.windowsPathOf(*program);
}

bool EndMachineProcesses(const DriveMap& drives) {
    std::vector<MachineProcess> processes;
    if (!ListMachineProcesses(drives, processes))
        return false;
    bool allEnded = true;
    for (const MachineProcess& process : processes)
        if (auto handle = ProcessHandle::open(drives, process.id))
            allEnded = handle->terminate(0) && handle->wait(5000) == WAIT_OBJECT_0 && allEnded;
    return allEnded;
}

} // namespace platform
