#pragma once
// A fresh sandboxed machine in a temporary folder, removed with the object, and helpers that
// put files, folders and registry values on it.
#include "platform/machine/Machine.h"

#include <filesystem>
#include <memory>
#include <string>

namespace system_testing {

class SystemTestMachine {
public:
    explicit SystemTestMachine(const platform::MachineOptions& options = {});
    ~SystemTestMachine();
    SystemTestMachine(const SystemTestMachine&) = delete;
    SystemTestMachine& operator=(const SystemTestMachine&) = delete;

    platform::Machine& machine() { return *machine_; }

    // Creates the folder with its parents; raises when it cannot.
    void makeFolder(const std::string& windowsPath);
    // Writes the bytes as the file's content, creating its folder.
    void writeFile(const std::string& windowsPath, const std::string& content);
    // Sets the file's last access time to `daysAgo` days before now.
    void setLastAccess(const std::string& windowsPath, int daysAgo);
    // Writes a registry value with full rights, creating its key.
    void setRegistryValue(uint32_t root, const std::string& key, const std::string& name,
                          uint32_t type, const std::string& data);
    void setString(uint32_t root, const std::string& key, const std::string& name,
                   const std::string& value);

private:
    std::filesystem::path folder_;
    std::unique_ptr<platform::Machine> machine_;
};

platform::MachineOptions WithProfile(const std::string& profile);

} // namespace system_testing
