/*
 * Helpers behind the engine tests. The constructor creates the room outside the machine, opens a
 * machine in the folder's "machine" subfolder and makes it the process's current one until the
 * destructor clears it. put, host, exists and content translate Windows paths to host paths
 * through that machine's file layer. RunLine converts plug-in style protected lines before
 * dispatching one action line.
 */
#include "tests/engine/support/CurrentTestMachine.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace engine_testing {

CurrentTestMachine::CurrentTestMachine(const platform::MachineOptions& options) {
    // Creates outsideFolder before the machine is opened in its sibling "machine" folder.
    std::filesystem::create_directories(outsideFolder());
    platform::Machine::setCurrent(platform::Machine::open(folder() / "machine", options));
}

CurrentTestMachine::~CurrentTestMachine() {
    platform::Machine::setCurrent(nullptr);
}

void CurrentTestMachine::put(const std::string& windowsPath, const std::string& content) {
    // The folder part is everything before the last backslash; a path without one gets no folders
    // created.
    const std::size_t cut = windowsPath.find_last_of('\\');
    if (cut != std::string::npos && !machine().files().forceDirectories(windowsPath.substr(0, cut)))
        throw std::runtime_error("cannot create the folder of " + windowsPath);
    // Resolves for creation because the file need not exist yet; binary mode writes the content
    // bytes unchanged.
    const auto path = machine().files().resolve(windowsPath, platform::Access::Read,
                                                platform::ResolveMode::ForCreate);
    if (!path)
        throw std::runtime_error("cannot map " + windowsPath);
    std::ofstream(*path, std::ios::binary) << content;
}

std::string CurrentTestMachine::host(const std::string& windowsPath) {
    // Resolves without the create mode, so a path that does not exist yields no value; exists
    // relies on the same resolution.
    const auto path = machine().files().resolve(windowsPath, platform::Access::Read);
    if (!path)
        throw std::runtime_error("no host path for " + windowsPath);
    return *path;
}

bool CurrentTestMachine::exists(const std::string& windowsPath) {
    return machine().files().resolve(windowsPath, platform::Access::Read).has_value();
}

std::string CurrentTestMachine::content(const std::string& windowsPath) {
    std::ifstream in(host(windowsPath), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

bool RunLine(TMagicCleaner& engine, const std::string& line,
             std::initializer_list<std::string> protectedLines) {
    TStringList items;
    for (const std::string& item : protectedLines)
        items.Add(item);
    // Throws on bad protected lines so the test fails at once instead of running the action with a
    // wrong protected list.
    if (!engine.ConvertProtectList(items))
        throw std::runtime_error("invalid protected items");
    return engine.ExecuteAction(line, items);
}

} // namespace engine_testing
