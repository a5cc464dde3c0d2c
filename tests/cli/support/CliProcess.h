#pragma once
// Runs the built tralvine-plugin as a separate program, as a user at a shell would, and collects
// its exit status and output.
#include <filesystem>
#include <string>
#include <vector>

namespace cli_testing {

struct CliResult {
    int status = -1; // the exit status; -1 when the program did not exit normally
    std::string out;
    std::string err;
    // stdout split at "\n"; a last line without line end is marked "<no line end>".
    std::vector<std::string> lines() const;
};

// Runs the program with `args`; its output passes through files in `scratch`.
CliResult RunCli(const std::filesystem::path& scratch, const std::vector<std::string>& args);

// The bytes of a file; empty when it cannot be read.
std::string ReadAll(const std::filesystem::path& file);

// A plug-in text (UTF-8, "\n" line ends) as the editor writes it: code page 1252, CR LF.
std::string PluginFileBytes(const std::string& text);

// Writes the plug-in text as "test.sig" in `scratch` and runs it on the machine in `machine`
// ("run FILE --machine DIR" followed by `options`).
CliResult RunPlugin(const std::filesystem::path& scratch, const std::filesystem::path& machine,
                    const std::string& pluginText, const std::vector<std::string>& options);

} // namespace cli_testing
