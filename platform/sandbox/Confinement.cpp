/*
 * Builds the command prefix that runs foreign code under the confining program, and probes once
 * per process whether that program works here. ConfinementAvailable checks that the program is
 * executable and runs it over /bin/true, then caches the answer. ConfinementCommand refuses
 * without that answer. Otherwise it lists the machine's folder and each existing drive folder as
 * writable, then the machine mark and the optional error descriptor, and ends with "--".
 * ExecPointers turns any word list into exec's argument array. ForeignCodeEnvironment copies this
 * process's environment without the loader variables.
 */
#include "platform/sandbox/Confinement.h"

#include <cstdlib>
#include <fcntl.h>
#include <mutex>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace platform {
namespace {

// The confining program, built beside this library (a setting of the environment may name an
// installed copy).
std::string ConfineProgram() {
    const char* configured = std::getenv("TRALVINE_CONFINE");
    // A variable that is set but empty falls back to the built-in path, the same as an unset one.
    return configured && *configured ? configured : TRALVINE_CONFINE;
}

// Runs the words with every descriptor on /dev/null; true when they exit with 0.
bool RunsCleanly(std::vector<std::string> words) {
    // The pointers point into `words`, which this function owns by value, so they stay valid
    // through execv in the child.
    std::vector<char*> argv = ExecPointers(words);
    const pid_t child = fork();
    if (child == 0) {
        const int devNull = open("/dev/null", O_RDWR);
        // Input, output and error all go to /dev/null, so the probe neither reads the caller's
        // input nor prints into its output.
        for (int fd = 0; fd <= 2; ++fd)
            dup2(devNull, fd);
        execv(argv[0], argv.data());
        // 127 marks a failed exec; like any non-zero code it makes the probe answer false.
        _exit(127);
    }
    if (child < 0)
        return false;
    int status = 0;
    // A wait interrupted by a signal is retried; any other wait failure counts as not clean.
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR)
            return false;
    }
    // A child killed by a signal is not WIFEXITED, so it answers false.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace

bool ConfinementAvailable() {
    static std::once_flag probed;
    static bool available = false;
    // call_once makes concurrent first callers wait for a single probe; later calls only read the
    // cached flag.
    std::call_once(probed, [] {
        const std::string program = ConfineProgram();
        // An executable file is not enough: the kernel may still refuse namespaces, which only a
        // real run reveals.
        available = access(program.c_str(), X_OK) == 0 && RunsCleanly({program, "--", "/bin/true"});
    });
    return available;
}

std::vector<std::string> ConfinementCommand(const Machine& machine, int errorFd) {
    if (!ConfinementAvailable())
        return {};
    std::vector<std::string> words{ConfineProgram()};
    const auto writable = [&words](const std::filesystem::path& folder) {
        std::error_code error;
        // The confining program resolves each --write with realpath and exits with 125 when one is
        // missing, so only folders that exist now are passed; a check that fails counts as
        // missing.
        if (std::filesystem::is_directory(folder, error))
            words.insert(words.end(), {"--write", folder.string()});
    };
    writable(machine.folder());
    for (const DriveSetting& drive : machine.config().drives)
        writable(MachineConfig::DriveHostFolder(machine.folder(), drive));
    words.insert(words.end(),
                 {"--mark", std::string(kMachineMarkVariable) + "=" + machine.processMark()});
    if (errorFd >= 0)
        words.insert(words.end(), {"--error-fd", std::to_string(errorFd)});
    // The caller appends the program's host path and arguments after this "--". For a machine
    // folder /m with one drive folder /m/c, the words are: program, --write /m, --write /m/c,
    // --mark NAME=mark, --.
    words.push_back("--");
    return words;
}

std::vector<std::string> ForeignCodeEnvironment() {
    std::vector<std::string> variables;
    for (char** entry = environ; *entry; ++entry) {
        const std::string_view text(*entry);
        // Only the exact name followed by "=" matches, so a variable such as LD_PRELOADX=... is
        // kept.
        if (text.starts_with("LD_PRELOAD=") || text.starts_with("LD_LIBRARY_PATH=") ||
            text.starts_with("LD_AUDIT="))
            continue;
        variables.emplace_back(text);
    }
    return variables;
}

std::vector<char*> ExecPointers(std::vector<std::string>& words) {
    std::vector<char*> pointers;
    for (std::string& word : words)
        pointers.push_back(word.data());
    // The trailing null pointer ends the array as execv requires. The pointers become invalid once
    // `words` changes size or is destroyed.
    pointers.push_back(nullptr);
    return pointers;
}

} // namespace platform
