/*
 * Runs a machine library's entry point in a child process and reports what happened. The child
 * gets the confinement command's words (if any), then the host program, the library's host path
 * and the entry point name. It has /dev/null on descriptors 0–2 and a pipe on descriptor 3. The
 * parent reads one answer line from that pipe within the time limit, kills the child's process
 * group when time runs out, and reaps the child. It then picks the outcome from the answer first,
 * and otherwise from the timeout or the child's wait status.
 */
#include "platform/libraries/ConfinedLibraryCall.h"

#include "platform/errors/WinError.h"
#include "platform/libraries/MachineLibrary.h"
#include "platform/sandbox/Confinement.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <linux/close_range.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace platform {
namespace {

// The program that loads the library in the child (built beside this library; a setting of the
// environment may name another copy, as an installed program would).
std::string LibraryHostProgram() {
    // A setting that is present and non-empty replaces the built-in path; an empty one falls back
    // to it.
    const char* configured = std::getenv("TRALVINE_LIBRARY_HOST");
    return configured && *configured ? configured : TRALVINE_LIBRARY_HOST;
}

// Reads the child's answer line until it comes, the child closes its end, or the deadline passes
// (false). A process the library started may hold the pipe open: the line is enough.
bool ReadAnswer(int fd, std::chrono::steady_clock::time_point deadline, std::string& answer) {
    char buffer[256];
    for (;;) {
        // The time left is recomputed on each pass, so repeated interrupted polls or partial reads
        // never stretch the wait past the deadline.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        pollfd watched{fd, POLLIN, 0};
        const int ready = poll(&watched, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return ready == 0 ? false : true;
        // End of file comes only once every holder of the write end has closed it, which is why
        // the parent closes its own copy right after fork.
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return true;
        // Growth stops once the text reaches 4096 bytes, so a child that writes without a newline
        // cannot grow the answer without limit.
        if (answer.size() < 4096)
            answer.append(buffer, static_cast<std::size_t>(got));
        if (answer.find('\n') != std::string::npos)
            return true;
    }
}

int WaitFor(pid_t child) {
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}

std::string SignalText(int signal) {
    const char* name = strsignal(signal);
    return "signal " + std::to_string(signal) + (name ? std::string(" (") + name + ")" : "");
}

} // namespace

LibraryCallResult CallLibraryEntryPoint(Machine& machine, std::string_view windowsPath,
                                        const std::string& entryPoint,
                                        std::chrono::milliseconds timeLimit) {
    LibraryCallResult call;
    const std::optional<std::string> hostPath = LibraryHostPath(machine, windowsPath);
    if (!hostPath) {
        call.outcome = LibraryCallResult::Outcome::NotLoaded;
        call.error = GetLastError();
        return call;
    }
    // The confinement words, when there are any, come first and wrap the host program. An empty
    // list means the child runs unconfined.
    std::vector<std::string> words = ConfinementCommand(machine);
    call.confined = !words.empty();
    words.insert(words.end(), {LibraryHostProgram(), *hostPath, entryPoint});
    std::vector<std::string> environment = ForeignCodeEnvironment();
    // The argument and environment arrays are built before fork, so the child does no allocation
    // before execve.
    std::vector<char*> argv = ExecPointers(words);
    std::vector<char*> envp = ExecPointers(environment);

    int answerPipe[2];
    // Both descriptors are close-on-exec, but the copies dup2 makes on 0–3 are not. Those survive
    // execve while the originals close.
    const int devNull = open("/dev/null", O_RDWR | O_CLOEXEC);
    if (devNull < 0 || pipe2(answerPipe, O_CLOEXEC) != 0) {
        call.error = WinErrorFromErrno(errno);
        if (devNull >= 0)
            close(devNull);
        return call;
    }
    const pid_t child = fork();
    if (child == 0) {
        // Only the standard descriptors (on /dev/null) and the answer reach the library.
        setpgid(0, 0);
        dup2(devNull, 0);
        dup2(devNull, 1);
        dup2(devNull, 2);
        dup2(answerPipe[1], 3);
        // Descriptors from 4 upward are closed, so nothing else this program has open reaches the
        // library's code.
        close_range(4, ~0U, 0);
        execve(argv[0], argv.data(), envp.data());
        // A failed execve exits with 127, which the status checks below report as NotStarted.
        _exit(127);
    }
    close(devNull);
    close(answerPipe[1]);
    if (child < 0) {
        call.error = WinErrorFromErrno(errno);
        close(answerPipe[0]);
        return call;
    }

    std::string answer;
    const bool inTime =
        ReadAnswer(answerPipe[0], std::chrono::steady_clock::now() + timeLimit, answer);
    close(answerPipe[0]);
    // Only a late child is killed. After an answer line the child ends on its own, and the wait
    // below reaps it either way.
    if (!inTime)
        kill(-child, SIGKILL); // the child and whatever the library started beside it
    const int status = WaitFor(child);

    // An answer line wins over timeout and exit status. For example, "R -5\n" gives Returned with
    // result -5, because strtol stops at the newline.
    if (answer.starts_with("R ")) {
        call.outcome = LibraryCallResult::Outcome::Returned;
        call.result = static_cast<int32_t>(std::strtol(answer.c_str() + 2, nullptr, 10));
    } else if (answer.starts_with("L ")) {
        call.outcome = LibraryCallResult::Outcome::NotLoaded;
        std::string text = answer.substr(2);
        // The newline is dropped so that detail holds only the loader's text. LibraryLoadError
        // matches substrings, so it does not depend on the newline.
        if (!text.empty() && text.back() == '\n')
            text.pop_back();
        call.error = LibraryLoadError(text.c_str());
        call.detail = text;
    } else if (answer.starts_with("P")) {
        call.outcome = LibraryCallResult::Outcome::NoEntryPoint;
    } else if (!inTime) {
        call.outcome = LibraryCallResult::Outcome::TimedOut;
    } else if (WIFSIGNALED(status)) {
        call.outcome = LibraryCallResult::Outcome::Faulted;
        call.detail = SignalText(WTERMSIG(status));
    } else if (WIFEXITED(status) && (WEXITSTATUS(status) == 127 || WEXITSTATUS(status) == 125)) {
        // The host program could not be started, or not confined.
        call.outcome = LibraryCallResult::Outcome::NotStarted;
        call.error = ERROR_FILE_NOT_FOUND;
    } else {
        // Any other ending, such as the library calling exit(3), is reported as "exit code 3". A
        // status that is neither a signal nor an exit is reported with -1.
        call.outcome = LibraryCallResult::Outcome::Exited;
        call.detail = "exit code " + std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    }
    return call;
}

} // namespace platform
