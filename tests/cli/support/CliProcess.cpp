/*
 * Runs the built tralvine-plugin program as a child process with posix_spawn, sending its stdout
 * and stderr into files in a scratch folder and reading them back once it has exited. RunPlugin
 * first turns a UTF-8 plug-in text into the bytes the editor would save (PluginFileBytes), writes
 * them as "test.sig" and then hands the "run" arguments to RunCli. Every run reuses the same three
 * file names in the scratch folder, so a scratch folder serves one run at a time.
 */
#include "tests/cli/support/CliProcess.h"

#include "common/CodePage.h"

#include <fcntl.h>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>

// The child gets this process's environment through `environ`.
extern char** environ;

namespace cli_testing {

std::string ReadAll(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> CliResult::lines() const {
    std::vector<std::string> lines;
    std::size_t start = 0;
    // Each "\n" ends a line and `start` moves past it: "a\nb" gives "a" and "b<no line end>",
    // while "a\n" gives only "a".
    for (std::size_t end; (end = out.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(out.substr(start, end - start));
    if (start < out.size())
        lines.push_back(out.substr(start) + "<no line end>");
    return lines;
}

CliResult RunCli(const std::filesystem::path& scratch, const std::vector<std::string>& args) {
    const std::filesystem::path outFile = scratch / "stdout.txt";
    const std::filesystem::path errFile = scratch / "stderr.txt";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // O_TRUNC empties the output file, so a shorter output does not keep the tail of an earlier
    // run.
    posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    // argv[0] is the program path itself; `words` owns the strings that the char pointers in
    // `argv` point into, so it must outlive the spawn.
    std::vector<std::string> words{TRALVINE_CLI};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    CliResult result;
    // When the spawn fails, `status` keeps its -1.
    if (posix_spawn(&pid, TRALVINE_CLI, &actions, nullptr, argv.data(), environ) == 0) {
        int status = 0;
        waitpid(pid, &status, 0);
        // A child ended by a signal also gives -1.
        result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    result.out = ReadAll(outFile);
    result.err = ReadAll(errFile);
    return result;
}

std::string PluginFileBytes(const std::string& text) {
    std::string bytes;
    // The text is converted to code page 1252 first, and a CR is then put before each LF, so
    // "a\nb" becomes "a\r\nb".
    for (char c : Utf8ToCodePage(1252, text)) {
        if (c == '\n')
            bytes += '\r';
        bytes += c;
    }
    return bytes;
}

CliResult RunPlugin(const std::filesystem::path& scratch, const std::filesystem::path& machine,
                    const std::string& pluginText, const std::vector<std::string>& options) {
    const std::filesystem::path plugin = scratch / "test.sig";
    // Binary mode keeps the CR LF pairs exactly as they were built.
    std::ofstream(plugin, std::ios::binary) << PluginFileBytes(pluginText);
    std::vector<std::string> args{"run", plugin.string(), "--machine", machine.string()};
    args.insert(args.end(), options.begin(), options.end());
    return RunCli(scratch, args);
}

} // namespace cli_testing
