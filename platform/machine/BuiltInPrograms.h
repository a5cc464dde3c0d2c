#pragma once
// Programs of ours that a machine carries in place of Windows programs: "CleanMgr.exe" in the
// system folder, the disk clean-up program, which runs the stored profile of "/sagerun:N"
// (DiskCleanup.h) and otherwise does nothing. The file on the machine holds one marker line
// that names the program. Starting such a file runs the program in this process, on a thread
// of its own and on its own opening of the machine (its own registry connection and file
// system), as a separate process of that machine would.
#include "platform/machine/Machine.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

namespace platform {

inline constexpr const char* kCleanupProgramName = "CleanMgr.exe";

class RunningProgram {
public:
    RunningProgram() = default;
    ~RunningProgram(); // waits for the program to end
    RunningProgram(const RunningProgram&) = delete;
    RunningProgram& operator=(const RunningProgram&) = delete;

    bool running() const { return !finished_; }
    void wait();
    // The program's exit code once it has ended.
    uint32_t exitCode() const { return exitCode_; }

private:
    friend std::unique_ptr<RunningProgram> StartBuiltInProgram(Machine&, std::string_view,
                                                               std::string_view);
    std::thread thread_;
    std::atomic<bool> finished_{false};
    std::atomic<uint32_t> exitCode_{0};
};

// Writes the program files that a machine lacks into its system folder.
void InstallBuiltInPrograms(FileSystem& files, const WindowsLayout& layout);

// Starts the program file at the Windows path with its argument text. Null with the last error
// set when the file is missing (ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND) or is no program
// this machine can run (ERROR_BAD_EXE_FORMAT).
std::unique_ptr<RunningProgram> StartBuiltInProgram(Machine& machine, std::string_view path,
                                                    std::string_view arguments);

} // namespace platform
