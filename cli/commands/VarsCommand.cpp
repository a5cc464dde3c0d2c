#include "cli/commands/VarsCommand.h"

#include "cli/commands/CommandLine.h"
#include "cli/commands/CommandMachine.h"
#include "engine/PathVariables.h"
#include "engine/UMagicCleaner.h"
#include "platform/machine/Machine.h"

namespace cli {

int RunVarsCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    CommandLine line(args);
    const std::optional<std::string> folder = line.takeOption("--machine");
    line.positionals(0, 0);
    auto machine = OpenCommandMachine(folder, err);
    // The list exactly as an engine on this machine builds it, with the engine's own folder.
    const TPathVariables variables(*machine, TMagicCleaner::DefaultOwnPath(*machine));
    for (const TStringList::Item& entry : variables.GlobalVars())
        out << entry.text << '\n';
    return 0;
}

} // namespace cli
