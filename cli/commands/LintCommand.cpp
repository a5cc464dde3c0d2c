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
#include <memory>
#include <optional>

namespace cli {

namespace {

namespace fs = std::filesystem;

bool IsPluginFileName(const fs::path& path) {
    const std::string extension = LowerCaseAscii(path.extension().string());
    return extension == ".sig" || extension == ".kat" || extension == ".ukn" || extension == ".txt";
}

std::vector<fs::path> CollectFiles(const std::vector<std::string>& arguments) {
    std::vector<fs::path> files;
    for (const std::string& argument : arguments) {
        const fs::path path(argument);
        std::error_code ec;
        if (fs::is_directory(path, ec)) {
            std::vector<fs::path> found;
            for (const fs::directory_entry& entry : fs::recursive_directory_iterator(path, ec))
                if (entry.is_regular_file() && IsPluginFileName(entry.path()))
                    found.push_back(entry.path());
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

std::string ReadBytes(const fs::path& path) {
    std::optional<std::string> bytes = ReadHostFileBytes(path);
    if (!bytes)
        throw std::runtime_error("cannot read " + path.string());
    return std::move(*bytes);
}

} // namespace

int RunLintCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    CommandLine line(args);
    const std::optional<std::string> machineFolder = line.takeOption("--machine");
    const std::string format = line.takeOption("--format").value_or("text");
    const bool fix = line.takeFlag("--fix");
    const bool renumber = line.takeFlag("--renumber");
    if (format != "text" && format != "json")
        throw UsageError("--format must be text or json");
    if (renumber && !fix)
        throw UsageError("--renumber needs --fix");
    const std::vector<fs::path> files = CollectFiles(line.positionals(1, SIZE_MAX));

    authoring::LintOptions options;
    std::unique_ptr<platform::Machine> machine;
    std::unique_ptr<TPathVariables> variables;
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
            if (fixed.changed()) {
                AtomicFileWriter writer(file.string(), 65536);
                writer.Write(fixed.bytes);
                writer.Commit();
                err << "tralvine-plugin: " << file.string() << ": fixed " << fixed.changedLines
                    << " line(s), removed " << fixed.removedLines << ", renumbered "
                    << fixed.renamedKeys << "\n";
                bytes = std::move(fixed.bytes);
            }
        }
        run.addBytes(bytes, file.string());
    }
    const authoring::LintMessages messages = run.finish();
    if (format == "json")
        out << authoring::FormatLintJson(messages, static_cast<int>(files.size()));
    else
        out << authoring::FormatLintText(messages);
    return authoring::HasErrors(messages) ? 1 : 0;
}

} // namespace cli
