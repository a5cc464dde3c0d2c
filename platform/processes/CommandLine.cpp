/*
 * Finds the program file a Windows command line names, and splits argument text.
 * FindCommandLineProgram skips leading blanks, then takes a quoted first name whole or tries each
 * unquoted prefix that ends before a blank. It hands each candidate to FindProgramFile, which adds
 * ".exe" when needed and either checks a name with a folder directly or tries it in each folder of
 * SearchFolders in turn. SplitCommandLineArguments works on the text alone.
 */
#include "platform/processes/CommandLine.h"

#include "platform/errors/WinError.h"

namespace platform {

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// A colon counts as a folder too, so "C:x.exe" is checked as written and never searched.
bool HasFolder(std::string_view name) {
    return name.find_first_of("\\/:") != std::string_view::npos;
}

// Only a dot after the last separator counts: "a.b\c" has no extension, "a\c.txt" has one.
bool HasExtension(std::string_view name) {
    const std::size_t dot = name.rfind('.');
    return dot != std::string_view::npos &&
           (name.find_last_of("\\/") == std::string_view::npos || dot > name.find_last_of("\\/"));
}

std::vector<std::string> SearchFolders(Machine& machine) {
    std::vector<std::string> folders{machine.files().currentFolder(), machine.systemDirectory(),
                                     machine.windowsDirectory() + "\\System",
                                     machine.windowsDirectory()};
    // An unset PATH comes back unexpanded and adds nothing; otherwise it is split at semicolons
    // with empty pieces skipped, so "a;;b;" adds "a" and "b".
    const std::string path = machine.expandEnvironmentStrings("%PATH%");
    if (path != "%PATH%")
        for (std::size_t pos = 0; pos <= path.size();) {
            std::size_t end = path.find(';', pos);
            if (end == std::string::npos)
                end = path.size();
            if (end > pos)
                folders.push_back(path.substr(pos, end - pos));
            pos = end + 1;
        }
    return folders;
}

// The file a program name stands for, or nothing.
std::optional<std::string> FindProgramFile(Machine& machine, std::string name) {
    // "app" becomes "app.exe", while "app." and "x.com" stay as they are.
    if (!HasExtension(name) && !name.ends_with('.'))
        name += ".exe";
    if (HasFolder(name)) {
        if (machine.files().fileExists(name))
            return machine.files().fullPath(name)->text();
        return std::nullopt;
    }
    for (const std::string& folder : SearchFolders(machine)) {
        std::string candidate = folder;
        // A separator is added only when missing, so "C:\" and "a.exe" give "C:\a.exe".
        if (!candidate.ends_with('\\'))
            candidate += '\\';
        candidate += name;
        if (machine.files().fileExists(candidate))
            return machine.files().fullPath(candidate)->text();
    }
    return std::nullopt;
}

} // namespace

std::vector<std::string> SplitCommandLineArguments(std::string_view text) {
    std::vector<std::string> arguments;
    std::size_t i = 0;
    for (;;) {
        // Text that is empty or only blanks from here on ends the split without another argument.
        while (i < text.size() && IsBlank(text[i]))
            ++i;
        if (i >= text.size())
            return arguments;
        std::string argument;
        bool quoted = false;
        while (i < text.size() && (quoted || !IsBlank(text[i]))) {
            std::size_t backslashes = 0;
            while (i < text.size() && text[i] == '\\') {
                ++backslashes;
                ++i;
            }
            // Backslashes count only before a quote: three and a quote give one backslash and a
            // literal quote; two and a quote give one backslash and toggle the group.
            if (i < text.size() && text[i] == '"') {
                argument.append(backslashes / 2, '\\');
                if (backslashes % 2 == 1) {
                    argument += '"';
                } else if (quoted && i + 1 < text.size() && text[i + 1] == '"') {
                    argument += '"';
                    ++i;
                } else {
                    quoted = !quoted;
                }
                ++i;
            } else {
                argument.append(backslashes, '\\');
                // A blank after trailing backslashes is left for the outer loop, where it ends the
                // argument.
                if (i < text.size() && (quoted || !IsBlank(text[i])))
                    argument += text[i++];
            }
        }
        // A bare "" still yields an empty argument.
        arguments.push_back(std::move(argument));
    }
}

std::optional<CommandLineProgram> FindCommandLineProgram(Machine& machine,
                                                         std::string_view commandLine) {
    std::size_t start = 0;
    while (start < commandLine.size() && IsBlank(commandLine[start]))
        ++start;
    const std::string_view line = commandLine.substr(start);
    // Set first so that every failure below leaves ERROR_FILE_NOT_FOUND.
    SetLastError(ERROR_FILE_NOT_FOUND);
    if (line.empty())
        return std::nullopt;

    if (line.front() == '"') {
        // Without a closing quote the name runs to the end of the line and the argument text is
        // empty.
        const std::size_t close = line.find('"', 1);
        const std::string name(
            line.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1));
        const std::string rest(close == std::string_view::npos ? std::string_view()
                                                               : line.substr(close + 1));
        if (std::optional<std::string> file = FindProgramFile(machine, name))
            return CommandLineProgram{*file, rest};
        SetLastError(ERROR_FILE_NOT_FOUND);
        return std::nullopt;
    }
    // A prefix is tried only at the end of each run of non-blanks, shortest first; the arguments
    // are the text from that blank on, the blank included.
    for (std::size_t end = 0; end <= line.size(); ++end) {
        if (end < line.size() && !IsBlank(line[end]))
            continue;
        if (end > 0 && !IsBlank(line[end - 1]))
            if (std::optional<std::string> file =
                    FindProgramFile(machine, std::string(line.substr(0, end))))
                return CommandLineProgram{*file, std::string(line.substr(end))};
    }
    SetLastError(ERROR_FILE_NOT_FOUND);
    return std::nullopt;
}

} // namespace platform
