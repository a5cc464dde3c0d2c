/*
 * Lints the plug-in files named on the command line, and can fix them first. RunLintCommand pulls
 * out the repeatable --enable and --disable options by hand, reads the rest through CommandLine,
 * and expands folders into sorted file lists. Each file's bytes go to one LintRun together with
 * the rule selection from RuleChoices, which caches one selection per settings file. With --fix, a
 * changed file is written back through AtomicFileWriter before it is linted, so the findings
 * describe the fixed text. Findings are printed as text or JSON, and a German summary goes to err.
 */
#include "cli/commands/LintCommand.h"

#include "authoring/LintFix.h"
#include "authoring/LintReport.h"
#include "authoring/PluginLinter.h"
#include "cli/commands/CommandLine.h"
#include "cli/commands/CommandMachine.h"
#include "common/HostFile.h"
#include "common/Text.h"
#include "engine/PathVariables.h"
#include "engine/UMagicCleaner.h"
#include "platform/machine/Machine.h"
#include "pluginfile/AtomicFileWriter.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>

namespace cli {

namespace {

namespace fs = std::filesystem;

// The extension is lower-cased first, so "A.SIG" and "b.Txt" count as plug-in files just like
// "a.sig".
bool IsPluginFileName(const fs::path& path) {
    const std::string extension = LowerCaseAscii(path.extension().string());
    return extension == ".sig" || extension == ".kat" || extension == ".ukn" || extension == ".txt";
}

// Takes the arguments in order. A folder adds its plug-in files from the whole tree, a file is
// taken whatever its extension, and anything else raises UsageError. A file named twice is linted
// twice.
std::vector<fs::path> CollectFiles(const std::vector<std::string>& arguments) {
    std::vector<fs::path> files;
    for (const std::string& argument : arguments) {
        const fs::path path(argument);
        std::error_code ec;
        if (fs::is_directory(path, ec)) {
            std::vector<fs::path> found;
            // The error_code overload means a folder that cannot be opened does not throw; it
            // simply yields no files.
            for (const fs::directory_entry& entry : fs::recursive_directory_iterator(path, ec))
                if (entry.is_regular_file() && IsPluginFileName(entry.path()))
                    found.push_back(entry.path());
            // Sorting gives the same file order, and so the same order of findings, on every run,
            // whatever order the file system lists entries in.
            std::sort(found.begin(), found.end());
            files.insert(files.end(), found.begin(), found.end());
        } else if (fs::is_regular_file(path, ec)) {
            files.push_back(path);
        } else {
            throw UsageError("no such file or folder: " + argument);
        }
    }
    return files;
}

// An unreadable file ends the whole run with runtime_error, which the dispatcher reports with exit
// status 1.
std::string ReadBytes(const fs::path& path) {
    std::optional<std::string> bytes = ReadHostFileBytes(path);
    if (!bytes)
        throw std::runtime_error("cannot read " + path.string());
    return std::move(*bytes);
}

// The rules for one file: its project's settings file, then the options of the command line.
class RuleChoices {
public:
    // Every list is first applied to a scratch RuleSelection, so an unknown id fails the command
    // line before any file is read. Only the first unknown id is named.
    RuleChoices(std::vector<std::string> enable, std::vector<std::string> disable)
        : enable_(std::move(enable)), disable_(std::move(disable)) {
        authoring::RuleSelection probe;
        std::vector<std::string> unknown;
        for (const std::string& list : enable_)
            for (const std::string& id : probe.enable(list))
                unknown.push_back(id);
        for (const std::string& list : disable_)
            for (const std::string& id : probe.disable(list))
                unknown.push_back(id);
        if (!unknown.empty())
            throw UsageError("no such rule: " + unknown.front());
    }

    // Files that share a settings file, or that have none, share one cached selection, so the
    // unknown ids of a settings file are reported once. The command-line lists are applied after
    // the settings file.
    const authoring::RuleSelection& forFile(const fs::path& file, std::ostream& err) {
        const std::optional<fs::path> settings = authoring::FindLintSettings(file);
        const std::string key = settings ? settings->string() : std::string();
        if (const auto found = cache_.find(key); found != cache_.end())
            return found->second;
        authoring::RuleSelection rules;
        if (settings)
            for (const std::string& id : authoring::ApplyLintSettings(*settings, rules))
                err << "tralvine-plugin: " << settings->string() << ": no such rule: " << id
                    << "\n";
        for (const std::string& list : enable_)
            rules.enable(list);
        for (const std::string& list : disable_)
            rules.disable(list);
        // The returned reference stays valid across later calls, because std::map never moves its
        // elements when more are inserted.
        return cache_.emplace(key, std::move(rules)).first->second;
    }

private:
    std::vector<std::string> enable_;
    std::vector<std::string> disable_;
    std::map<std::string, authoring::RuleSelection> cache_; // by settings file
};

// "--enable ID,..." or "--enable=ID,..." at args[i]: its value goes to `lists`, and i to the
// last argument taken.
bool TakeRuleOption(const std::vector<std::string>& args, std::size_t& i, const std::string& name,
                    std::vector<std::string>& lists) {
    // A bare name takes the next argument as its value and advances i past it, so the caller's
    // loop skips that word. The "name=" form keeps everything after the '=' as the value.
    const std::string& arg = args[i];
    if (arg == name) {
        if (i + 1 >= args.size())
            throw UsageError(name + " needs a value");
        lists.push_back(args[++i]);
        return true;
    }
    if (arg.starts_with(name + "=")) {
        lists.push_back(arg.substr(name.size() + 1));
        return true;
    }
    return false;
}

// "2 Fehler, 3 Warnungen in 4 Dateien": the findings and the files that have them.
std::string Summary(const authoring::LintMessages& messages) {
    // Every message that is not an Error counts as a warning, and the set counts each file once.
    // Example: an Error and a Warning in a, plus a Warning in b, give "1 Fehler, 2 Warnungen in 2
    // Dateien".
    std::size_t errors = 0;
    std::set<std::string> files;
    for (const authoring::LintMessage& m : messages) {
        errors += m.severity == authoring::Severity::Error;
        files.insert(m.file);
    }
    const std::size_t warnings = messages.size() - errors;
    std::string text = std::to_string(errors) + " Fehler, " + std::to_string(warnings) +
                       (warnings == 1 ? " Warnung" : " Warnungen") + " in " +
                       std::to_string(files.size()) + (files.size() == 1 ? " Datei" : " Dateien");
    return text;
}

void WriteFixed(const fs::path& file, const std::string& original, const std::string& fixed,
                bool backup) {
    // The backup is committed before the file itself, so if writing the fixed file fails, the
    // original is already saved beside it. An earlier .bak is replaced.
    if (backup) {
        // The original beside the file, so that a fix can be undone by hand.
        AtomicFileWriter copy(file.string() + ".bak", 65536);
        copy.Write(original);
        copy.Commit();
    }
    AtomicFileWriter writer(file.string(), 65536);
    writer.Write(fixed);
    writer.Commit();
}

} // namespace

int RunLintCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    // "--enable" and "--disable" may be given more than once; each adds its ids in turn.
    std::vector<std::string> enable;
    std::vector<std::string> disable;
    std::vector<std::string> rest;
    // The rule options are pulled out before CommandLine sees the words, so every occurrence is
    // kept in order; all other words go to rest.
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (!TakeRuleOption(args, i, "--enable", enable) &&
            !TakeRuleOption(args, i, "--disable", disable))
            rest.push_back(args[i]);
    }
    CommandLine line(rest);
    const std::optional<std::string> machineFolder = line.takeOption("--machine");
    const std::string format = line.takeOption("--format").value_or("text");
    const bool fix = line.takeFlag("--fix");
    const bool renumber = line.takeFlag("--renumber");
    const bool dryRun = line.takeFlag("--dry-run");
    const bool noBackup = line.takeFlag("--no-backup");
    // --list-rules answers at once, ahead of the --format and --fix checks, and accepts no path.
    if (line.takeFlag("--list-rules")) {
        // The ids that --enable, --disable and the settings file take.
        line.positionals(0, 0);
        for (const std::string_view id : authoring::LintRuleIds())
            out << id << (authoring::IsRuleOffByDefault(id) ? " (off by default)" : "") << "\n";
        return 0;
    }
    if (format != "text" && format != "json")
        throw UsageError("--format must be text or json");
    if ((renumber || dryRun || noBackup) && !fix)
        throw UsageError("--renumber, --dry-run and --no-backup need --fix");
    // Built before the paths are collected, so an unknown rule id is reported ahead of a missing
    // path.
    RuleChoices choices(enable, disable);
    // At least one path is needed. All paths are checked up front, so a bad path fails before any
    // file is fixed or linted.
    const std::vector<fs::path> files = CollectFiles(line.positionals(1, SIZE_MAX));

    authoring::LintOptions options;
    std::unique_ptr<platform::Machine> machine;
    std::unique_ptr<TPathVariables> variables;
    // options holds raw pointers into machine and variables. Both are declared before run, so they
    // outlive it. Without --machine, no machine or global variables are given.
    if (machineFolder) {
        machine = OpenCommandMachine(*machineFolder, err);
        variables =
            std::make_unique<TPathVariables>(*machine, TMagicCleaner::DefaultOwnPath(*machine));
        options.machine = machine.get();
        options.globalVars = &variables->GlobalVars();
    }

    authoring::LintRun run(options);
    for (const fs::path& file : files) {
        std::string bytes = ReadBytes(file);
        if (fix) {
            authoring::FixResult fixed = authoring::FixPlugin(bytes, {.renumber = renumber});
            // Nothing is written and no .bak is made; the unfixed bytes are linted.
            if (dryRun) {
                // The changes are shown, the file stays; the findings are those of the file.
                out << authoring::FixDiff(bytes, fixed, file.string());
                run.addBytes(bytes, file.string(), choices.forFile(file, err));
                continue;
            }
            // An unchanged file is neither rewritten nor backed up. After a write, the fixed bytes
            // replace bytes, so the lint below sees what is now on disk.
            if (fixed.changed()) {
                WriteFixed(file, bytes, fixed.bytes, !noBackup);
                err << "tralvine-plugin: " << file.string() << ": fixed " << fixed.changedLines
                    << " line(s), removed " << fixed.removedLines << ", renumbered "
                    << fixed.renamedKeys << "\n";
                bytes = std::move(fixed.bytes);
            }
        }
        run.addBytes(bytes, file.string(), choices.forFile(file, err));
    }
    const authoring::LintMessages messages = run.finish();
    // With --dry-run the diff is the output; the findings go to the summary only.
    if (!dryRun && format == "json")
        out << authoring::FormatLintJson(messages, static_cast<int>(files.size()));
    else if (!dryRun)
        out << authoring::FormatLintText(messages);
    // The summary goes to err, so out holds only the findings in the chosen format. With no
    // findings, no summary is printed.
    if (!messages.empty())
        err << Summary(messages) << "\n";
    // Warnings alone still answer 0.
    return authoring::HasErrors(messages) ? 1 : 0;
}

} // namespace cli
