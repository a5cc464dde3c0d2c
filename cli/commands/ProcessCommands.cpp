/*
 * Implements the `ps` and `fingerprint` commands. Each one opens the machine chosen by --machine,
 * makes it the current machine and prints one line per process or file. Both commands fingerprint
 * through the shared Fingerprint helper. The helper checks on the machine's file system that the
 * path is an existing file and not a folder before asking the engine, and writes the reason for
 * any failure to `err`. `ps` builds an engine only when --hash is given. `fingerprint` keeps going
 * after a file fails and ends with status 1 if any file failed.
 */
#include "cli/commands/ProcessCommands.h"

#include "cli/commands/CommandLine.h"
#include "cli/commands/CommandMachine.h"
#include "engine/UMagicCleaner.h"
#include "platform/errors/WinError.h"
#include "platform/processes/MachineProcesses.h"

#include <limits>
#include <optional>

namespace cli {

namespace {

// The fingerprint as the process and LSP actions compute it; nothing with the reason on `err`.
std::optional<std::string> Fingerprint(TMagicCleaner& engine, const std::string& file,
                                       std::ostream& err) {
    // The actions fingerprint only files; a folder or a missing name has none.
    platform::FileSystem& files = engine.Machine().files();
    // A folder gets its own message before the existence test, so it is never reported with a
    // system error text.
    if (files.directoryExists(file)) {
        err << "tralvine-plugin: " << file << ": not a file\n";
        return std::nullopt;
    }
    if (!files.fileExists(file)) {
        // The system message comes from the last error code, which is read right after the failed
        // existence check.
        err << "tralvine-plugin: " << file << ": "
            << platform::SysErrorMessage(platform::GetLastError()) << '\n';
        return std::nullopt;
    }
    std::string errorText;
    std::string fingerprint = engine.FileFingerprint(file, errorText);
    // The engine reports failure through a non-empty errorText rather than through its return
    // value, so any text there discards the fingerprint.
    if (!errorText.empty()) {
        err << "tralvine-plugin: " << file << ": " << errorText << '\n';
        return std::nullopt;
    }
    return fingerprint;
}

} // namespace

int RunPsCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    CommandLine line(args);
    // The options are taken out before positionals is called, and positionals is given a count
    // range of zero to zero.
    const std::optional<std::string> folder = line.takeOption("--machine");
    const bool hash = line.takeFlag("--hash");
    line.positionals(0, 0);
    // The opened machine becomes current before any other platform call, so current() below and
    // the engine both work on it.
    platform::Machine::setCurrent(OpenCommandMachine(folder, err));
    platform::Machine& machine = platform::Machine::current();
    std::vector<platform::MachineProcess> processes;
    // If the process list cannot be read, nothing is printed on `out` and the exit status is 1.
    if (!platform::ListMachineProcesses(machine.files().drives(), processes)) {
        err << "tralvine-plugin: " << platform::SysErrorMessage(platform::GetLastError()) << '\n';
        return 1;
    }
    // The engine is constructed only with --hash, so a plain listing never builds one.
    std::optional<TMagicCleaner> engine;
    if (hash)
        engine.emplace(machine);
    for (const platform::MachineProcess& process : processes) {
        out << process.id << "  ";
        if (engine) {
            const std::optional<std::string> fingerprint = Fingerprint(*engine, process.path, err);
            // A program that cannot be fingerprinted gets 80 dashes in its place, so the line
            // still has three columns; the reason is written to `err`.
            out << (fingerprint ? *fingerprint : std::string(80, '-')) << "  ";
        }
        out << process.path << '\n';
    }
    return 0;
}

int RunFingerprintCommand(const std::vector<std::string>& args, std::ostream& out,
                          std::ostream& err) {
    CommandLine line(args);
    const std::optional<std::string> folder = line.takeOption("--machine");
    const std::vector<std::string> files =
        line.positionals(1, std::numeric_limits<std::size_t>::max());
    platform::Machine::setCurrent(OpenCommandMachine(folder, err));
    TMagicCleaner engine(platform::Machine::current());
    int status = 0;
    for (const std::string& file : files) {
        // The loop goes on past a failing file so that every file is tried; once any file fails,
        // status stays 1.
        if (const std::optional<std::string> fingerprint = Fingerprint(engine, file, err))
            out << *fingerprint << "  " << file << '\n';
        else
            status = 1;
    }
    return status;
}

} // namespace cli
