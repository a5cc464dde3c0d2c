#include "platform/sandbox/Confinement.h"

#include <fcntl.h>
#include <mutex>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace platform {
namespace {

// Only the distribution's own program: a name looked up in PATH could be anyone's.
constexpr const char* kBubblewrap = "/usr/bin/bwrap";

std::vector<std::string> BaseCommand() {
    return {kBubblewrap,
            "--ro-bind",
            "/",
            "/",
            "--dev",
            "/dev",
            "--proc",
            "/proc",
            "--unshare-user",
            "--unshare-pid",
            "--unshare-net",
            "--unshare-ipc",
            "--unshare-uts",
            "--die-with-parent",
            "--new-session"};
}

// Runs the words with every descriptor on /dev/null; true when they exit with 0.
bool RunsCleanly(const std::vector<std::string>& words) {
    std::vector<char*> argv;
    for (const std::string& word : words)
        argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        const int devNull = open("/dev/null", O_RDWR);
        for (int fd = 0; fd <= 2; ++fd)
            dup2(devNull, fd);
        execv(argv[0], argv.data());
        _exit(127);
    }
    if (child < 0)
        return false;
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR)
            return false;
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace

bool ConfinementAvailable() {
    static std::once_flag probed;
    static bool available = false;
    std::call_once(probed, [] {
        if (access(kBubblewrap, X_OK) != 0)
            return;
        std::vector<std::string> words = BaseCommand();
        words.insert(words.end(), {"--", "/bin/true"});
        available = RunsCleanly(words);
    });
    return available;
}

std::vector<std::string> ConfinementCommand(const Machine& machine) {
    if (!ConfinementAvailable())
        return {};
    std::vector<std::string> words = BaseCommand();
    const auto writable = [&words](const std::filesystem::path& folder) {
        std::error_code error;
        const std::filesystem::path real = std::filesystem::canonical(folder, error);
        if (error)
            return;
        words.insert(words.end(), {"--bind", real.string(), real.string()});
    };
    writable(machine.folder());
    for (const DriveSetting& drive : machine.config().drives)
        writable(MachineConfig::DriveHostFolder(machine.folder(), drive));
    for (const char* name : {"LD_PRELOAD", "LD_LIBRARY_PATH", "LD_AUDIT"})
        words.insert(words.end(), {"--unsetenv", name});
    words.push_back("--");
    return words;
}

std::vector<std::string> ForeignCodeEnvironment() {
    std::vector<std::string> variables;
    for (char** entry = environ; *entry; ++entry) {
        const std::string_view text(*entry);
        if (text.starts_with("LD_PRELOAD=") || text.starts_with("LD_LIBRARY_PATH=") ||
            text.starts_with("LD_AUDIT="))
            continue;
        variables.emplace_back(text);
    }
    return variables;
}

} // namespace platform
