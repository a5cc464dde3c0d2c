#include "tests/engine/support/EngineTestMachine.h"

#include "common/CodePage.h"
#include "engine/RunLog.h"
#include "platform/registry/RegValueData.h"

#include <cstdlib>
#include <fstream>
#include <stdexcept>

namespace engine_testing {

EngineTestMachine::EngineTestMachine(const platform::MachineOptions& options) {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/tralvine-engine-XXXXXX";
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed for " + pattern);
    folder_ = pattern;
    machine_ = platform::Machine::open(folder_ / "machine", options);
}

EngineTestMachine::~EngineTestMachine() {
    machine_.reset();
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
}

std::string EngineTestMachine::writeFile(const std::string& windowsPath, const std::string& text) {
    const std::size_t cut = windowsPath.find_last_of('\\');
    if (cut != std::string::npos && !machine_->files().forceDirectories(windowsPath.substr(0, cut)))
        throw std::runtime_error("cannot create the folder of " + windowsPath);
    const auto host = machine_->files().resolve(windowsPath, platform::Access::Change,
                                                platform::ResolveMode::ForCreate);
    if (!host)
        throw std::runtime_error("cannot map " + windowsPath);
    std::string bytes;
    for (char c : Utf8ToAnsi(text)) {
        if (c == '\n')
            bytes += '\r';
        bytes += c;
    }
    std::ofstream(*host, std::ios::binary) << bytes;
    return windowsPath;
}

std::string EngineTestMachine::writePlugin(const std::string& text, const std::string& name) {
    return writeFile(machine_->tempPath() + name, text);
}

void EngineTestMachine::setString(uint32_t root, const std::string& key, const std::string& name,
                                  const std::string& value) {
    auto registry = machine_->registry().withFullRights();
    platform::RegKey k;
    if (registry->createKey(root, key, platform::KEY_ALL_ACCESS, k) != 0 ||
        k.setValue(name, platform::REG_SZ, platform::MakeSzData(value)) != 0)
        throw std::runtime_error("cannot write the registry value " + key + "\\" + name);
}

void EngineTestMachine::setDword(uint32_t root, const std::string& key, const std::string& name,
                                 uint32_t value) {
    auto registry = machine_->registry().withFullRights();
    platform::RegKey k;
    if (registry->createKey(root, key, platform::KEY_ALL_ACCESS, k) != 0 ||
        k.setValue(name, platform::REG_DWORD, platform::MakeDwordData(value)) != 0)
        throw std::runtime_error("cannot write the registry value " + key + "\\" + name);
}

LogCapture::LogCapture(TMagicCleaner& engine) : engine_(engine) {
    ConnectRunLog(engine, [this](const std::string& line) { lines.push_back(line); });
}

LogCapture::~LogCapture() {
    engine_.OnLog = nullptr;
    engine_.OnError = nullptr;
    engine_.OnTrace = nullptr;
    engine_.OnIndicatorChecked = nullptr;
    engine_.OnIsProtectedItem = nullptr;
}

} // namespace engine_testing
