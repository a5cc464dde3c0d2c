#include "cli/commands/RunCommand.h"

#include "cli/commands/CommandLine.h"
#include "cli/commands/CommandMachine.h"
#include "cli/commands/PluginReadProblems.h"
#include "common/Text.h"
#include "common/TextFileEncoding.h"
#include "engine/PathVariables.h"
#include "engine/UMagicCleaner.h"
#include "platform/machine/Machine.h"
#include "pluginfile/Utf8PluginFiles.h"
#include "testbench/ChangeReport.h"
#include "testbench/EngineSetup.h"
#include "testbench/RunLog.h"
#include "testbench/RunTotals.h"
#include "testbench/TestRun.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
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
    bool preview = false;               // real, on a throwaway copy of the machine
    std::optional<std::string> changes; // where the change report goes; "-" for readable lines
    bool summary = false;               // totals after the log lines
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
    options.preview = line.takeFlag("--preview");
    options.changes = line.takeOption("--changes");
    options.summary = line.takeFlag("--summary");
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
    if (options.preview && options.collect)
        throw UsageError("--preview and --collect exclude each other");
    if (options.real && options.preview)
        throw UsageError("--real and --preview exclude each other (--preview runs for real on a "
                         "throwaway copy)");
    if (options.changes && !options.real && !options.preview)
        throw UsageError("--changes needs --real or --preview (a simulation changes nothing)");
    if (options.changes && options.changes->empty())
        throw UsageError("--changes needs a file name, or - for the readable summary");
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

// The change report as JSON in a file, or as readable lines after the log ("-").
void WriteChangeReport(const std::vector<platform::MachineChange>& changes,
                       const std::string& target, std::ostream& out) {
    if (target == "-") {
        out << '\n';
        for (const std::string& line : ChangeReportLines(changes))
            out << line << '\n';
        return;
    }
    std::ofstream file(target, std::ios::binary | std::ios::trunc);
    file << ChangeReportJson(changes).dump(2) << '\n';
    if (!file.flush())
        throw std::runtime_error("cannot write the change report to " + target);
}

// Why the plug-in file cannot be run, or nothing (then `bytes` holds the file). The engine would
// read a missing, unreadable or binary file as a file without plug-ins.
std::optional<std::string> ReadPluginFile(const std::string& file, std::string& bytes) {
    std::error_code ec;
    const std::filesystem::file_status status = std::filesystem::status(file, ec);
    if (!std::filesystem::exists(status))
        return file + ": no such plug-in file";
    if (!std::filesystem::is_regular_file(status))
        return file + ": not a file";
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return file + ": cannot read the plug-in file: " + std::strerror(errno);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad())
        return file + ": cannot read the plug-in file: " + std::strerror(errno);
    // Only NUL bytes make a file binary: the engine and the host read every other byte, even
    // those the ANSI code page leaves undefined.
    if (bytes.find('\0') != std::string::npos)
        return file + ": not a text file (a plug-in is ANSI text, or UTF-8 with its byte-order "
                      "mark)";
    return std::nullopt;
}

// True when `inner` is `folder` or lies below it, after links and ".." are resolved.
bool LiesWithin(const std::filesystem::path& inner, const std::filesystem::path& folder) {
    std::error_code ec;
    const std::filesystem::path a = std::filesystem::weakly_canonical(inner, ec);
    const std::filesystem::path b = std::filesystem::weakly_canonical(folder, ec);
    auto ai = a.begin();
    for (auto bi = b.begin(); bi != b.end(); ++bi, ++ai) {
        if (bi->empty() && std::next(bi) == b.end())
            break; // a trailing separator
        if (ai == a.end() || *ai != *bi)
            return false;
    }
    return true;
}

// The change report is written after the run: a file that cannot be written then would lose
// the report of a run that already happened, and a file inside the machine would overwrite the
// machine's own data (its registry, a drive).
void CheckChangeReportFile(const std::string& file, const platform::Machine& machine) {
    if (file == "-")
        return;
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path target = fs::absolute(file, ec);
    if (fs::is_directory(target, ec))
        throw UsageError("--changes needs a file, not the folder " + file);
    const fs::path parent = target.parent_path();
    if (!fs::is_directory(parent, ec))
        throw UsageError("--changes: no such folder: " + parent.string());
    std::vector<fs::path> machineFolders{machine.folder()};
    for (const auto& drive : machine.config().drives)
        machineFolders.push_back(platform::MachineConfig::DriveHostFolder(machine.folder(), drive));
    for (const fs::path& folder : machineFolders)
        if (LiesWithin(target, folder))
            throw UsageError("--changes: " + file + " lies inside the machine " +
                             machine.folder().string() + "; write the report outside it");
}

// The backup folder is a folder of the machine that exists: backups written anywhere else would
// be lost with the run, or land outside the machine.
void CheckBackupFolder(platform::Machine& machine, const std::string& folder) {
    const bool absolute = folder.size() >= 3 &&
                          std::isalpha(static_cast<unsigned char>(folder[0])) && folder[1] == ':' &&
                          (folder[2] == '\\' || folder[2] == '/');
    if (!absolute)
        throw UsageError("--backup-dir needs a folder of the machine with its drive, such as "
                         "C:\\Backups, not " +
                         folder);
    if (!machine.files().directoryExists(folder))
        throw UsageError("--backup-dir: no such folder on the machine: " + folder);
}

} // namespace

int RunRunCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    const RunOptions options = ParseRunOptions(args);
    std::string bytes;
    if (const std::optional<std::string> problem = ReadPluginFile(options.file, bytes)) {
        err << "tralvine-plugin: " << *problem << '\n';
        return kExitNothingRan;
    }

    platform::Machine::setCurrent(OpenCommandMachine(options.machineFolder, err));
    platform::Machine& machine = platform::Machine::current();
    if (options.changes)
        CheckChangeReportFile(*options.changes, machine);
    if (options.backupDir)
        CheckBackupFolder(machine, *options.backupDir);

    TTestRunOptions runOptions;
    runOptions.mode = options.preview ? TTestRunMode::Preview
                      : options.real  ? TTestRunMode::Real
                                      : TTestRunMode::Simulated;
    runOptions.collect = options.collect;
    runOptions.anti = options.anti;
    runOptions.days = options.days;
    runOptions.backupFolder = options.backupDir;
    runOptions.changes = options.changes.has_value();
    TTestRun run(machine, runOptions);
    const TVariablePrompt prompt{FixedAnswer(options.answerPath), FixedAnswer(options.answerFile)};
    const bool utf8 = std::string_view(bytes).starts_with(Utf8ByteOrderMark);
    run.bindEngine = [&](TMagicCleaner& engine) {
        if (utf8)
            engine.OnEnDecrypt = Utf8FileReadingHook();
        engine.SetVarPrompt(prompt);
    };

    // One report, one write and a line end; a report with line breaks is written as it is.
    const TLogLineSink sink = [&out](const std::string& line) {
        out << line << '\n' << std::flush;
    };
    TTestRunResult result;
    try {
        result = run.run(
            [&](TMagicCleaner& engine, int32_t& code) {
                return engine.ReadActionInfoFromHostFile(code, options.file, options.section);
            },
            sink);
    } catch (const std::exception& error) {
        // The text the error box shows; the run ends there, without "ENDE".
        err << "tralvine-plugin: " << error.what() << '\n';
        return kExitRunError;
    }
    const TTestRunOutcome outcome = result.outcome;
    if (!result.previewOnCopyReason.empty())
        err << "tralvine-plugin: the preview runs on a copy of the machine: "
            << result.previewOnCopyReason << '\n';
    if (outcome == TTestRunOutcome::NothingRan) {
        TMagicCleaner engine(machine);
        ApplyEditorEngineDefaults(engine);
        if (utf8)
            engine.OnEnDecrypt = Utf8FileReadingHook();
        for (const std::string& problem :
             PluginReadProblems(engine, options.file, options.section, prompt))
            err << "tralvine-plugin: " << options.file << ": " << problem << '\n';
        return kExitNothingRan;
    }
    if (options.collect)
        out << "CollectedSize=" << result.collectedSize << '\n';
    if (options.summary) {
        out << '\n';
        for (const std::string& line : FormatRunTotals(result.totals))
            out << line << '\n';
    }
    if (options.changes) {
        try {
            WriteChangeReport(result.changes, *options.changes, out);
        } catch (const std::exception& error) {
            err << "tralvine-plugin: " << error.what() << '\n';
            return 1;
        }
    }
    return outcome == TTestRunOutcome::Succeeded ? 0 : 1;
}

} // namespace cli
