#include "platform/processes/ProcessStart.h"

#include "platform/errors/WinError.h"
#include "platform/processes/CommandLine.h"
#include "platform/sandbox/Confinement.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <linux/close_range.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace platform {

namespace {

struct Pipe {
    int read = -1;
    int write = -1;
    Pipe() {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) == 0) {
            read = fds[0];
            write = fds[1];
        }
    }
    ~Pipe() {
        closeRead();
        closeWrite();
    }
    void closeRead() {
        if (read >= 0)
            close(read);
        read = -1;
    }
    void closeWrite() {
        if (write >= 0)
            close(write);
        write = -1;
    }
};

// Only async-signal-safe calls from here on: the caller may have threads.
[[noreturn]] void ExecInChild(const char* program, char* const* argv, char* const* envp,
                              const char* folder, int devNull, int errorPipe, bool confined) {
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    for (int signal : {SIGPIPE, SIGINT, SIGTERM, SIGCHLD, SIGHUP})
        ::signal(signal, SIG_DFL);
    setsid();
    for (int fd = 0; fd < 3; ++fd)
        dup2(devNull, fd);
    // No handle inheritance: every other descriptor of the caller closes at the program's start
    // (the error pipe is among them, so it stays open until then).
    close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
    // The confining program reports a failed start of the program itself through the pipe.
    if (confined)
        fcntl(errorPipe, F_SETFD, 0);
    int err = 0;
    if (chdir(folder) == 0) {
        execve(program, argv, envp);
        err = errno;
    } else {
        err = errno;
    }
    (void)!write(errorPipe, &err, sizeof err);
    _exit(127);
}

bool ReadAll(int fd, void* buffer, std::size_t size) {
    auto* bytes = static_cast<char*>(buffer);
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = read(fd, bytes + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

uint32_t StartError(int err) {
    switch (err) {
    case ENOEXEC:
    case ELIBBAD:
        return ERROR_BAD_EXE_FORMAT;
    case EACCES:
    case EPERM:
        return ERROR_ACCESS_DENIED;
    default:
        return WinErrorFromErrno(err);
    }
}

// Starts the program file with the arguments (argv[0] is the program's host path).
std::unique_ptr<ProcessHandle> StartProgram(Machine& machine, std::string_view programFile,
                                            std::vector<std::string> arguments,
                                            ProcessLifetime lifetime) {
    const std::optional<std::string> program = machine.files().resolve(programFile, Access::Read);
    const std::optional<std::string> folder =
        machine.files().resolve(machine.files().currentFolder(), Access::Read);
    if (!program || !folder)
        return nullptr;
    arguments.insert(arguments.begin(), *program);

    const int devNull = open("/dev/null", O_RDWR | O_CLOEXEC);
    Pipe errors;
    Pipe started; // the detached program's id, from the intermediate process
    // Confined, the program is started by the confining program, which then becomes it.
    const std::vector<std::string> confinement = ConfinementCommand(machine, errors.write);
    arguments.insert(arguments.begin(), confinement.begin(), confinement.end());
    std::vector<char*> argv = ExecPointers(arguments);
    std::vector<std::string> environment = ForeignCodeEnvironment();
    std::vector<char*> envp = ExecPointers(environment);
    if (devNull < 0 || errors.read < 0 || started.read < 0) {
        SetLastError(WinErrorFromErrno(errno));
        if (devNull >= 0)
            close(devNull);
        return nullptr;
    }

    const bool detached = lifetime == ProcessLifetime::Detached;
    const pid_t child = fork();
    if (child == 0) {
        if (detached) {
            // The intermediate process ends at once; the program becomes the child of the
            // host's init and never waits as a zombie of ours.
            const pid_t program = fork();
            if (program != 0) {
                (void)!write(started.write, &program, sizeof program);
                _exit(program > 0 ? 0 : 127);
            }
        }
        ExecInChild(argv[0], argv.data(), envp.data(), folder->c_str(), devNull, errors.write,
                    !confinement.empty());
    }
    close(devNull);
    errors.closeWrite();
    started.closeWrite();
    if (child < 0) {
        SetLastError(WinErrorFromErrno(errno));
        return nullptr;
    }

    pid_t pid = child;
    if (detached) {
        int status = 0;
        while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
        if (!ReadAll(started.read, &pid, sizeof pid) || pid <= 0) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return nullptr;
        }
    }
    // Opened before the program can end, so the handle knows it even when it ends at once.
    std::unique_ptr<ProcessHandle> handle = ProcessHandle::adopt(pid, !detached);
    int err = 0;
    if (ReadAll(errors.read, &err, sizeof err)) {
        // The program could not be run; its process ended with 127.
        if (!detached) {
            int status = 0;
            waitpid(child, &status, 0);
        }
        SetLastError(StartError(err));
        return nullptr;
    }
    return handle;
}

} // namespace

std::unique_ptr<ProcessHandle> CreateMachineProcess(Machine& machine, std::string_view commandLine,
                                                    ProcessLifetime lifetime) {
    const std::optional<CommandLineProgram> found = FindCommandLineProgram(machine, commandLine);
    if (!found)
        return nullptr;
    return StartProgram(machine, found->program, SplitCommandLineArguments(found->arguments),
                        lifetime);
}

std::unique_ptr<ProcessHandle> CreateMachineProcessForFile(Machine& machine,
                                                           std::string_view applicationName,
                                                           std::string_view commandLine,
                                                           ProcessLifetime lifetime) {
    std::vector<std::string> arguments = SplitCommandLineArguments(commandLine);
    if (!arguments.empty())
        arguments.erase(arguments.begin());
    return StartProgram(machine, applicationName, std::move(arguments), lifetime);
}

} // namespace platform
