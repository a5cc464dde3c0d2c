/*
 * Puts marker files for built-in programs into a machine's system folder and runs them when
 * started. Each file's content is the marker, the program id and a CRLF. Starting a file works
 * only when its content matches exactly. The program then runs on a thread that opens its own
 * Machine from the folder. The thread publishes an exit code and then a finished flag through
 * RunningProgram.
 */
#include "platform/machine/BuiltInPrograms.h"

#include "common/Text.h"
#include "platform/errors/WinError.h"
#include "platform/machine/DiskCleanup.h"

namespace platform {
namespace {

constexpr std::string_view kMarker = "TRALVINE-MACHINE-PROGRAM ";
constexpr std::string_view kCleanupProgramId = "disk-cleanup";

// For example, "TRALVINE-MACHINE-PROGRAM disk-cleanup\r\n".
std::string ProgramFileContent(std::string_view id) {
    return std::string(kMarker) + std::string(id) + "\r\n";
}

// CleanMgr.exe: "/sagerun:N" runs stored profile N; anything else would ask the user, and
// there is no one to ask.
uint32_t RunCleanupProgram(Machine& machine, const std::string& arguments) {
    constexpr std::string_view option = "/sagerun:";
    // The option is found case-insensitively anywhere in the arguments.
    const std::size_t at = FindTextIgnoreCase(arguments, option);
    if (at == std::string::npos)
        return 0;
    const std::string rest = arguments.substr(at + option.size());
    // Only the text up to the next space counts: "/sagerun:12 /d c" gives 12.
    const std::optional<int32_t> profile = TryStrToInt(rest.substr(0, rest.find(' ')));
    if (!profile || *profile < 0 || *profile > 65535)
        return ERROR_INVALID_PARAMETER;
    RunStoredCleanupProfile(machine, static_cast<uint32_t>(*profile));
    return 0;
}

} // namespace

RunningProgram::~RunningProgram() {
    wait();
}

void RunningProgram::wait() {
    if (thread_.joinable())
        thread_.join();
}

void InstallBuiltInPrograms(FileSystem& files, const WindowsLayout& layout) {
    const std::string cleanup = layout.system + "\\" + kCleanupProgramName;
    if (!files.fileExists(cleanup))
        files.writeFile(cleanup, ProgramFileContent(kCleanupProgramId));
}

std::unique_ptr<RunningProgram> StartBuiltInProgram(Machine& machine, std::string_view path,
                                                    std::string_view arguments) {
    std::string content;
    if (!machine.files().readFile(path, content))
        return nullptr;
    if (content != ProgramFileContent(kCleanupProgramId)) {
        SetLastError(ERROR_BAD_EXE_FORMAT);
        return nullptr;
    }
    auto program = std::make_unique<RunningProgram>();
    RunningProgram* running = program.get();
    // The thread captures the folder and a copy of the arguments, never the caller's Machine or
    // string view. So it stays valid after the caller returns.
    program->thread_ =
        std::thread([running, folder = machine.folder(), arguments = std::string(arguments)] {
            uint32_t code = 1;
            try {
                const std::unique_ptr<Machine> own = Machine::open(folder);
                code = RunCleanupProgram(*own, arguments);
            } catch (const std::exception&) {
                code = ERROR_GEN_FAILURE;
            }
            // The exit code is stored before the finished flag. A caller that sees running() turn
            // false therefore reads the final code.
            running->exitCode_ = code;
            running->finished_ = true;
        });
    return program;
}

} // namespace platform
