#include "cli/commands/Dispatch.h"

#include "cli/commands/CommandLine.h"
#include "cli/commands/CommandMachine.h"
#include "cli/commands/ImportCommand.h"
#include "cli/commands/LintCommand.h"
#include "cli/commands/MachineCommand.h"
#include "cli/commands/ProcessCommands.h"
#include "cli/commands/RegCommand.h"
#include "cli/commands/RunCommand.h"
#include "cli/commands/ScCommand.h"
#include "cli/commands/Usage.h"
#include "cli/commands/VarsCommand.h"
#include "platform/machine/Machine.h"

namespace cli {

namespace {

// reg ... acts on the machine named by --machine (anywhere in the words), else on the current
// machine, with full rights: it is the machine's administrator tool.
int RunReg(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    CommandLine line(args);
    std::optional<std::string> folder = line.takeOption("--machine");
    platform::Machine::setCurrent(OpenCommandMachine(folder, err));
    auto registry = platform::Machine::current().registry().withFullRights();
    // The reg words themselves ("/v", "/f"...) are the reg command's to judge.
    return RunRegCommand(*registry, line.rest(), out, err);
}

// sc ... acts on the machine named by --machine, else on the current machine.
int RunSc(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    CommandLine line(args);
    std::optional<std::string> folder = line.takeOption("--machine");
    platform::Machine::setCurrent(OpenCommandMachine(folder, err));
    return RunScCommand(platform::Machine::current(), line.rest(), out, err);
}

} // namespace

int RunTralvinePlugin(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    try {
        if (args.empty()) {
            PrintUsage(err);
            return kExitUsage;
        }
        const std::string& command = args[0];
        const std::vector<std::string> rest(args.begin() + 1, args.end());
        if (command == "--help" || command == "-h" || command == "help") {
            PrintUsage(out);
            return 0;
        }
        // "run --help" and the like: that command's usage, whatever else the line holds.
        if (AsksForHelp(rest) && PrintCommandUsage(command, out))
            return 0;
        if (command == "machine")
            return RunMachineCommand(rest, out, err);
        if (command == "reg")
            return RunReg(rest, out, err);
        if (command == "sc")
            return RunSc(rest, out, err);
        if (command == "ps")
            return RunPsCommand(rest, out, err);
        if (command == "fingerprint")
            return RunFingerprintCommand(rest, out, err);
        if (command == "vars")
            return RunVarsCommand(rest, out, err);
        if (command == "run")
            return RunRunCommand(rest, out, err);
        if (command == "import")
            return RunImportCommand(rest, out, err);
        if (command == "lint")
            return RunLintCommand(rest, out, err);
        throw UsageError("unknown command " + command);
    } catch (const UsageError& e) {
        err << "tralvine-plugin: " << e.what() << "\nTry 'tralvine-plugin --help'.\n";
        return kExitUsage;
    } catch (const std::exception& e) {
        err << "tralvine-plugin: " << e.what() << "\n";
        return 1;
    }
}

} // namespace cli
