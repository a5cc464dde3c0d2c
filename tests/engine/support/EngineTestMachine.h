#pragma once
// A fresh sandboxed machine in a temporary folder for one test suite, with helpers to put a
// plug-in file on it and to capture an engine's reports as log lines.
#include "engine/UMagicCleaner.h"
#include "platform/machine/Machine.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace engine_testing {

class EngineTestMachine {
public:
    explicit EngineTestMachine(const platform::MachineOptions& options = {});
    ~EngineTestMachine(); // closes the machine, removes the folder
    EngineTestMachine(const EngineTestMachine&) = delete;
    EngineTestMachine& operator=(const EngineTestMachine&) = delete;

    platform::Machine& machine() { return *machine_; }
    const std::filesystem::path& folder() const { return folder_; }

    // Writes `text` (UTF-8, "\n" line ends) as a CR LF file in the ANSI code page at the
    // Windows path, creating its folders. Answers the Windows path.
    std::string writeFile(const std::string& windowsPath, const std::string& text);
    // A plug-in file in the user's temporary folder, as the editor writes "act.ini".
    std::string writePlugin(const std::string& text, const std::string& name = "act.ini");
    // Creates a registry string value (and its key) with full rights.
    void setString(uint32_t root, const std::string& key, const std::string& name,
                   const std::string& value);
    void setDword(uint32_t root, const std::string& key, const std::string& name, uint32_t value);

private:
    std::filesystem::path folder_;
    std::unique_ptr<platform::Machine> machine_;
};

// Every report of an engine as the log pane shows it, one entry per report.
// Collects the log lines of an engine while it lives; unbinds the engine's events when it goes,
// so an engine that outlives the capture never writes into a dead one.
class LogCapture {
public:
    explicit LogCapture(TMagicCleaner& engine);
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;
    std::vector<std::string> lines;

private:
    TMagicCleaner& engine_;
};

} // namespace engine_testing
