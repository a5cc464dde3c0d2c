#include "cli/commands/CommandMachine.h"

#include "cli/commands/CommandLine.h"

#include <filesystem>

namespace cli {

bool IsMissingOrEmptyFolder(const std::filesystem::path& folder) {
    std::error_code ec;
    if (!std::filesystem::exists(folder, ec))
        return !ec;
    return std::filesystem::is_directory(folder, ec) && std::filesystem::is_empty(folder, ec) &&
           !ec;
}

std::unique_ptr<platform::Machine> OpenCommandMachine(const std::optional<std::string>& folder,
                                                      std::ostream& err) {
    const std::filesystem::path selected = platform::SelectMachineFolder(folder);
    if (platform::Machine::exists(selected))
        return platform::Machine::open(selected);
    // A mistyped folder must not become a machine: a real run would then clean a user's own
    // files there. Only the default machine is made on first use, and only in a new folder.
    const std::string how = "; make one with: tralvine-plugin machine init " + selected.string();
    if (folder && !folder->empty())
        throw UsageError(selected.string() + ": not a machine" + how);
    if (!IsMissingOrEmptyFolder(selected))
        throw UsageError(selected.string() + ": not a machine, and not an empty folder" + how);
    std::unique_ptr<platform::Machine> machine = platform::Machine::open(selected);
    err << "tralvine-plugin: no machine in " << selected.string() << "; created a new one there\n";
    return machine;
}

} // namespace cli
