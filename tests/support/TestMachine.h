#pragma once
// A fresh sandboxed machine in a temporary folder, removed with the object, and helpers that put
// files, folders and registry values on it.
#include "platform/machine/Machine.h"
#include "tests/support/TempFolder.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

namespace test_support {

class TestMachine {
public:
    explicit TestMachine(const platform::MachineOptions& options = {});
    ~TestMachine(); // closes the machine, then removes the folder
    TestMachine(const TestMachine&) = delete;
    TestMachine& operator=(const TestMachine&) = delete;

    platform::Machine& machine() { return *machine_; }
    const std::filesystem::path& folder() const { return folder_.path(); }

    // Creates the folder with its parents; raises when it cannot.
    void makeFolder(const std::string& windowsPath);
    // Writes the bytes as the file's content, creating its folder. Answers the Windows path.
    std::string writeFile(const std::string& windowsPath, const std::string& bytes);
    // Writes `text` (UTF-8, "\n" line ends) as a CR LF file in the ANSI code page, as the
    // system writes text files. Answers the Windows path.
    std::string writeTextFile(const std::string& windowsPath, const std::string& text);
    // A plug-in file in the user's temporary folder, as the editor writes "act.ini".
    std::string writePlugin(const std::string& text, const std::string& name = "act.ini");
    // Sets the file's last access time to `daysAgo` days before now.
    void setLastAccess(const std::string& windowsPath, int daysAgo);
    // Registry values written with full rights, creating their key.
    void setRegistryValue(uint32_t root, const std::string& key, const std::string& name,
                          uint32_t type, const std::string& data);
    void setString(uint32_t root, const std::string& key, const std::string& name,
                   const std::string& value);
    void setDword(uint32_t root, const std::string& key, const std::string& name, uint32_t value);

private:
    TempFolder folder_;
    std::unique_ptr<platform::Machine> machine_;
};

platform::MachineOptions WithProfile(const std::string& profile);

} // namespace test_support
