/*
 * Copies host programs into a test machine's file tree, and lists or ends the machine's processes
 * through the platform process functions, which work on the machine's drives.
 */
#include "tests/support/MachinePrograms.h"

#include "common/Text.h"
#include "platform/processes/MachineProcesses.h"

#include <filesystem>
#include <stdexcept>

namespace test_support {

std::string InstallHostProgram(platform::Machine& machine, const std::string& windowsPath,
                               const std::string& hostProgram) {
    namespace fs = std::filesystem;
    fs::path source = hostProgram;
    // A bare name is looked for in /usr/bin, then /bin; when it is in neither, or hostProgram is a
    // relative path, the source stays relative to the current folder.
    if (!source.is_absolute())
        for (const char* folder : {"/usr/bin", "/bin"})
            if (fs::exists(fs::path(folder) / hostProgram)) {
                source = fs::path(folder) / hostProgram;
                break;
            }
    const std::size_t cut = windowsPath.find_last_of('\\');
    if (!machine.files().forceDirectories(windowsPath.substr(0, cut)))
        throw std::runtime_error("cannot create the folder of " + windowsPath);
    // ForCreate because the target file may not exist yet.
    const auto target = machine.files().resolve(windowsPath, platform::Access::Read,
                                                platform::ResolveMode::ForCreate);
    if (!target)
        throw std::runtime_error("cannot map " + windowsPath);
    // A copy already at the target is overwritten, so installing twice to one path works.
    fs::copy_file(source, *target, fs::copy_options::overwrite_existing);
    return windowsPath;
}

std::vector<uint32_t> MachineProcessIds(platform::Machine& machine,
                                        const std::string& windowsPath) {
    std::vector<platform::MachineProcess> processes;
    platform::ListMachineProcesses(machine.files().drives(), processes);
    std::vector<uint32_t> ids;
    for (const auto& process : processes)
        if (AnsiSameText(process.path, windowsPath))
            ids.push_back(process.id);
    return ids;
}

void EndMachineProcesses(platform::Machine& machine) {
    platform::EndMachineProcesses(machine.files().drives());
}

} // namespace test_support
