#pragma once
// A fresh sandboxed machine in a temporary folder, made the process's current machine for the
// test's lifetime (the deletion library works on the current machine), with an engine on it
// and helpers for host-side checks. The folder also has room outside the machine
// (outsideFolder) for files that no action may reach.
#include "engine/UMagicCleaner.h"
#include "platform/machine/Machine.h"
#include "tests/support/TempFolder.h"

#include <filesystem>
#include <memory>
#include <string>

namespace engine_testing {

class CurrentTestMachine {
public:
    explicit CurrentTestMachine(const platform::MachineOptions& options = {});
    ~CurrentTestMachine(); // clears the current machine, removes the folder
    CurrentTestMachine(const CurrentTestMachine&) = delete;
    CurrentTestMachine& operator=(const CurrentTestMachine&) = delete;

    platform::Machine& machine() { return platform::Machine::current(); }
    const std::filesystem::path& folder() const { return temp_.path(); }
    std::filesystem::path outsideFolder() const { return folder() / "outside"; }

    // Writes `content` byte for byte at the Windows path, creating its folders.
    void put(const std::string& windowsPath, const std::string& content);
    // The host path of an existing Windows path (throws when there is none).
    std::string host(const std::string& windowsPath);
    bool exists(const std::string& windowsPath);
    std::string content(const std::string& windowsPath);

private:
    test_support::TempFolder temp_{"tralvine-current"};
};

// Runs one action line through the engine's dispatcher with protected-item lines as a plug-in
// writes them (converted first).
bool RunLine(TMagicCleaner& engine, const std::string& line,
             std::initializer_list<std::string> protectedLines = {});

} // namespace engine_testing
