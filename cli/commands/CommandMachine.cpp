#include "cli/commands/CommandMachine.h"

#include <filesystem>

namespace cli {

std::unique_ptr<platform::Machine> OpenCommandMachine(const std::optional<std::string>& folder,
                                                      std::ostream& err) {
    const std::filesystem::path selected = platform::SelectMachineFolder(folder);
    std::error_code ec;
    const bool existed = std::filesystem::exists(selected / "machine.ini", ec);
    std::unique_ptr<platform::Machine> machine = platform::Machine::open(selected);
    if (!existed)
        err << "tralvine-plugin: no machine in " << selected.string()
            << "; created a new one there\n";
    return machine;
}

} // namespace cli
