#include "cli/commands/RunCommand.h"

#include "cli/commands/CommandLine.h"
#include "common/Text.h"
#include "engine/PathVariables.h"
#include "engine/UMagicCleaner.h"
#include "platform/machine/Machine.h"
#include "system/USystemLevel.h"
#include "testbench/DiskCleanupSpecialFunctions.h"
#include "testbench/EngineSetup.h"
#include "testbench/RunLog.h"

#include <optional>

namespace cli {

namespace {

constexpr int kExitNothingRan = 2;
// An error ended the run: the editor shows it in the platform's error box.
constexpr int kExitRunError = 3;

struct RunOptions {
    std::string file;
    std::optional<std::string> machineFolder;
    bool real = false;
    std::string section = "1";
    bool anti = false;
    bool collect = false;
    std::optional<int32_t> days;
    std::optional<std::string> answerPath;
    std::optional<std::string> answerFile;
    std::optional<std::string> backupDir;
};

RunOptions ParseRunOptions(const std::vector<std::string>& args) {
    CommandLine line(args);
    RunOptions options;
    options.machineFolder = line.takeOption("--machine");
    options.real = line.takeFlag("--real");
    if (std::optional<std::string> section = line.takeOption("--section"))
        options.section = *section;
    options.anti = line.takeFlag("--anti");
    options.collect = line.takeFlag("--collect");
    if (std::optional<std::string> days = line.takeOption("--days")) {
        options.days = TryStrToInt(*days);
        if (!options.days)
            throw UsageError("--days needs a number, not " + *days);
    }
    options.answerPath = line.takeOption("--answer-path");
    options.answerFile = line.takeOption("--answer-file");
    options.backupDir = line.takeOption("--backup-dir");
    options.file = line.positionals(1, 1)[0];
    return options;
}

// Answers every ASKPATH or ASKFile prompt with the given text, or cancels it.
std::function<bool(const std::string&, const std::string&, std::string&)>
FixedAnswer(const std::optional<std::string>& answer) {
    return [answer](const std::string&, const std::string&, std::string& result) {
        if (!answer)
            return false;
        result = *answer;
        return true;
    };
}

} // namespace

int RunRunCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    const RunOptions options = ParseRunOptions(args);

    platform::Machine::setCurrent(
        platform::Machine::open(platform::SelectMachineFolder(options.machineFolder)));
    platform::Machine& machine = platform::Machine::current();
    InitSystemLevel(machine);

    TMagicCleaner engine(machine);
    ApplyEditorEngineDefaults(engine);
    engine.SetCollectionMode(options.collect);
    if (options.days)
        engine.SetDaysUntilDelete(*options.days);
    if (options.backupDir) {
        engine.SetBackupRegistryKeys(true);
        engine.SetBackupPath(*options.backupDir);
    }
    engine.SetVarPrompt(
        TVariablePrompt{FixedAnswer(options.answerPath), FixedAnswer(options.answerFile)});

    // One report, one write and a line end; a report with line breaks is written as it is.
    const TLogLineSink sink = [&out](const std::string& line) {
        out << line << '\n' << std::flush;
    };
    ConnectRunLog(engine, sink);
    ConnectSpecialFunctions(engine, sink);

    TTestRunOutcome outcome;
    try {
        outcome = RunPluginTest(
            engine, sink,
            [&](int32_t& code) {
                return engine.ReadActionInfoFromHostFile(code, options.file, options.section);
            },
            !options.real, options.anti);
    } catch (const std::exception& error) {
        // The text the error box shows; the run ends there, without "ENDE".
        err << error.what() << '\n';
        return kExitRunError;
    }
    if (outcome == TTestRunOutcome::NothingRan)
        return kExitNothingRan;
    if (options.collect)
        out << "CollectedSize=" << engine.CollectedSize() << '\n';
    return outcome == TTestRunOutcome::Succeeded ? 0 : 1;
}

} // namespace cli
