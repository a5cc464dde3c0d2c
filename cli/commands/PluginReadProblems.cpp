/*
 * Explains why a plug-in section produced nothing. A raw pass over the file finds lines starting
 * with "[" that are not headers. The file is then opened as the engine opens it, to check that the
 * section exists and to resolve its Var lines again. A missing section comes first in the result,
 * ahead of the dropped header lines. Any exception while opening or reading becomes one more text.
 */
#include "cli/commands/PluginReadProblems.h"

#include "common/CodePage.h"
#include "engine/PluginFileOpening.h"
#include "pluginfile/ENCBIGINI.h"

#include <fstream>
#include <iterator>

namespace cli {

namespace {

// Lines that open with "[" but do not end with "]" (a blank after it, or no "]" at all): the
// reader drops them, and the keys under them join the section before.
std::vector<std::string> DroppedHeaderLines(const std::string& hostFile) {
    std::ifstream in(hostFile, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::vector<std::string> problems;
    std::size_t number = 0;
    for (std::size_t start = 0; start < bytes.size();) {
        std::size_t end = bytes.find('\n', start);
        if (end == std::string::npos)
            end = bytes.size();
        std::string line = bytes.substr(start, end - start);
        start = end + 1;
        ++number;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (number == 1 && line.starts_with("\xEF\xBB\xBF"))
            line.erase(0, 3);
        // Reported only when the line starts with "[" and does not end with "]". A lone "[" is
        // reported too, since a header needs at least two characters.
        if (line.empty() || line.front() != '[' || (line.size() >= 2 && line.back() == ']'))
            continue;
        // Bytes that are not valid UTF-8 are read as ANSI and converted, so the message is always
        // UTF-8.
        const std::string shown = IsValidUtf8(line) ? line : AnsiToUtf8(line);
        problems.push_back("line " + std::to_string(number) + ": \"" + shown +
                           (line.find(']') == std::string::npos
                                ? "\" is no section header (no closing \"]\"); dropped"
                                : "\" is no section header (text after \"]\"); dropped"));
    }
    return problems;
}

std::string SectionNamesText(const TStringList& names) {
    if (names.Count() == 0)
        return "the file has no section";
    std::string text = "the file has ";
    for (int i = 0; i < names.Count(); ++i)
        text += (i ? ", [" : "[") + names[i] + "]";
    return text;
}

// The plug-in's variable lines resolved once more, as the engine does, for the error a
// malformed one raises.
std::optional<std::string> VariableProblem(TMagicCleaner& engine, TEncBigIniFile& ini,
                                           const std::string& section,
                                           const TVariablePrompt& prompt) {
    TStringList lines;
    // Var1, Var2 and so on are read until the first missing number, so a gap ends the list: Var1
    // and Var3 without Var2 gives Var1 only.
    for (int number = 1;; ++number) {
        const std::string key = "Var" + std::to_string(number);
        if (!ini.ValueExists(section, key))
            break;
        lines.Add(ini.ReadString(section, key, ""));
    }
    // One line more each time, so the error names the line that raised it.
    for (int count = 1; count <= lines.Count(); ++count) {
        TStringList vars;
        for (int i = 0; i < count; ++i)
            vars.Add(lines[i]);
        try {
            // A false result ends the search with no text.
            if (!ResolvePluginVars(platform::Machine::current(), vars, engine.GlobalVars(), prompt))
                return std::nullopt; // the log already says so
        } catch (const std::exception& error) {
            return "[" + section + "] Var" + std::to_string(count) + "=" + lines[count - 1] + ": " +
                   error.what() + "; the plug-in was dropped";
        }
    }
    return std::nullopt;
}

} // namespace

std::vector<std::string> PluginReadProblems(TMagicCleaner& engine, const std::string& hostFile,
                                            const std::string& section,
                                            const TVariablePrompt& prompt) {
    std::vector<std::string> problems = DroppedHeaderLines(hostFile);
    try {
        TEncBigIniFile ini;
        OpenPluginFile(ini, hostFile, engine.OnEnDecrypt);
        // When the section is missing, it is reported first and names the sections that do exist;
        // its variables are not checked.
        if (ini.SectionNames().IndexOf(section) < 0) {
            problems.insert(problems.begin(), "no section [" + section + "]; " +
                                                  SectionNamesText(ini.SectionNames()));
            return problems;
        }
        if (std::optional<std::string> problem = VariableProblem(engine, ini, section, prompt))
            problems.push_back(*problem);
    } catch (const std::exception& error) {
        problems.push_back(error.what());
    }
    return problems;
}

} // namespace cli
