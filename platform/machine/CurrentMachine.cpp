// The process's current machine and where the default machine lives.
#include "common/CodePage.h"
#include "platform/machine/CurrentMachineExchange.h"
#include "platform/machine/Machine.h"
#include "platform/machine/MachineError.h"

#include <cstdlib>
#include <mutex>

namespace platform {

namespace {

// This mutex guards every read and swap of the current machine pointer.
std::mutex gCurrentMutex;
std::unique_ptr<Machine> gCurrent;

std::optional<std::string> NonEmptyEnv(const char* name) {
    const char* value = std::getenv(name);
    if (!value || !*value)
        return std::nullopt;
    return std::string(value);
}

} // namespace

Machine& Machine::current() {
    Machine* machine = currentOrNull();
    if (!machine)
        throw EMachineError("no machine is open");
    return *machine;
}

// The lock covers only the read. The pointer stays usable only until another machine is swapped
// in.
Machine* Machine::currentOrNull() {
    std::lock_guard lock(gCurrentMutex);
    return gCurrent.get();
}

void Machine::setCurrent(std::unique_ptr<Machine> machine) {
    ExchangeCurrentMachine(std::move(machine));
}

// The code page is switched before the swap. The previous machine is handed back, so it is
// destroyed by the caller outside the lock.
std::unique_ptr<Machine> ExchangeCurrentMachine(std::unique_ptr<Machine> machine) {
    if (machine)
        SetAnsiCodePage(machine->config().ansiCodePage);
    std::lock_guard lock(gCurrentMutex);
    std::swap(gCurrent, machine);
    return machine;
}

// TRALVINE_MACHINE comes first. A relative XDG_DATA_HOME is ignored; with HOME=/home/u the folder
// is /home/u/.local/share/tralvine-plugin-editor/machine.
std::filesystem::path DefaultMachineFolder() {
    if (auto folder = NonEmptyEnv("TRALVINE_MACHINE"))
        return *folder;
    std::filesystem::path data;
    if (auto xdg = NonEmptyEnv("XDG_DATA_HOME"); xdg && std::filesystem::path(*xdg).is_absolute())
        data = *xdg;
    else if (auto home = NonEmptyEnv("HOME"))
        data = std::filesystem::path(*home) / ".local" / "share";
    else
        throw EMachineError("neither XDG_DATA_HOME nor HOME is set: no default machine folder");
    return data / "tralvine-plugin-editor" / "machine";
}

// An empty folder given on the command line counts as none and falls back to the default.
std::filesystem::path SelectMachineFolder(const std::optional<std::string>& commandLineFolder) {
    if (commandLineFolder && !commandLineFolder->empty())
        return *commandLineFolder;
    return DefaultMachineFolder();
}

} // namespace platform
