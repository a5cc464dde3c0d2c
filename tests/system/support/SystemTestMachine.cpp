/*
 * Builds a throwaway machine in a fresh folder under TMPDIR, or /tmp, and seeds it through the
 * machine's own file and registry interfaces. The constructor makes a unique folder with mkdtemp
 * and opens the machine in its "machine" subfolder. The destructor closes the machine before
 * deleting that folder tree. The helpers throw std::runtime_error when the machine refuses, so a
 * test stops at the setup step that went wrong.
 */
#include "tests/system/support/SystemTestMachine.h"

#include "platform/registry/RegValueData.h"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

namespace system_testing {

SystemTestMachine::SystemTestMachine(const platform::MachineOptions& options) {
    const char* tmp = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset.
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/tralvine-system-XXXXXX";
    // mkdtemp replaces the XXXXXX in the buffer itself, so `pattern` then holds the created
    // folder's name.
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed for " + pattern);
    folder_ = pattern;
    machine_ = platform::Machine::open(folder_ / "machine", options);
}

SystemTestMachine::~SystemTestMachine() {
    // The machine is released before its folder is removed, and the error_code overload keeps a
    // failed removal from throwing out of the destructor.
    machine_.reset();
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
}

void SystemTestMachine::makeFolder(const std::string& windowsPath) {
    if (!machine_->files().forceDirectories(windowsPath))
        throw std::runtime_error("cannot create " + windowsPath);
}

void SystemTestMachine::writeFile(const std::string& windowsPath, const std::string& content) {
    // The parent is the text before the last backslash, so "C:\\a\\b.txt" creates "C:\\a"; a path
    // without a backslash creates no folder.
    const std::size_t cut = windowsPath.find_last_of('\\');
    if (cut != std::string::npos)
        makeFolder(windowsPath.substr(0, cut));
    const auto host = machine_->files().resolve(windowsPath, platform::Access::Change,
                                                platform::ResolveMode::ForCreate);
    if (!host)
        throw std::runtime_error("cannot map " + windowsPath);
    // Written in binary to the host path so the bytes land unchanged.
    std::ofstream(*host, std::ios::binary) << content;
}

void SystemTestMachine::setLastAccess(const std::string& windowsPath, int daysAgo) {
    using namespace std::chrono;
    // For daysAgo 1, 86400 seconds are taken off the present Unix time.
    const auto secondsSince1970 =
        duration_cast<seconds>(system_clock::now().time_since_epoch()).count() -
        int64_t(daysAgo) * 24 * 60 * 60;
    // FILETIME counts 100 ns ticks from 1601; 116444736000000000 is the 1970 epoch in those ticks.
    const platform::FILETIME when =
        platform::FILETIME((secondsSince1970 * 10000000) + 116444736000000000LL);
    // Only the middle time slot, the last access, is given.
    if (!machine_->files().setFileTimes(windowsPath, std::nullopt, when, std::nullopt))
        throw std::runtime_error("cannot set the times of " + windowsPath);
}

void SystemTestMachine::setRegistryValue(uint32_t root, const std::string& key,
                                         const std::string& name, uint32_t type,
                                         const std::string& data) {
    // Full rights let the key and value be written whatever the machine's user may do.
    auto registry = machine_->registry().withFullRights();
    platform::RegKey k;
    if (registry->createKey(root, key, platform::KEY_ALL_ACCESS, k) != 0 ||
        k.setValue(name, type, data) != 0)
        throw std::runtime_error("cannot write the registry value " + key + "\\" + name);
}

void SystemTestMachine::setString(uint32_t root, const std::string& key, const std::string& name,
                                  const std::string& value) {
    setRegistryValue(root, key, name, platform::REG_SZ, platform::MakeSzData(value));
}

platform::MachineOptions WithProfile(const std::string& profile) {
    platform::MachineOptions options;
    options.osProfile = profile;
    return options;
}

} // namespace system_testing
