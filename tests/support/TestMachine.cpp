/*
 * Builds a private machine for tests inside a temporary host folder and fills it through the
 * machine's own file and registry layers, so every path the helpers take is a Windows path that
 * the machine maps to a host file. The constructor needs the folder before the machine, and each
 * helper works on the open machine. Failures of those layers become std::runtime_error, so a test
 * stops at the first setup step that did not work.
 */
#include "tests/support/TestMachine.h"

#include "common/CodePage.h"
#include "platform/registry/RegValueData.h"

#include <chrono>
#include <fstream>
#include <stdexcept>

namespace test_support {

// folder_ is declared before machine_, so it is built first and its path exists when the machine
// is opened below it.
TestMachine::TestMachine(const platform::MachineOptions& options)
    : folder_("tralvine-machine"),
      machine_(platform::Machine::open(folder_.path() / "machine", options)) {}

TestMachine::~TestMachine() {
    machine_.reset();
}

void TestMachine::makeFolder(const std::string& windowsPath) {
    if (!machine_->files().forceDirectories(windowsPath))
        throw std::runtime_error("cannot create " + windowsPath);
}

std::string TestMachine::writeFile(const std::string& windowsPath, const std::string& bytes) {
    // Creates the parent first: C:\t\a for C:\t\a\x.TXT. A path with no backslash gets no folder
    // made.
    const std::size_t cut = windowsPath.find_last_of('\\');
    if (cut != std::string::npos)
        makeFolder(windowsPath.substr(0, cut));
    // ForCreate lets the path map although the file does not exist yet; no mapping raises before
    // anything is written.
    const auto host = machine_->files().resolve(windowsPath, platform::Access::Change,
                                                platform::ResolveMode::ForCreate);
    if (!host)
        throw std::runtime_error("cannot map " + windowsPath);
    std::ofstream(*host, std::ios::binary) << bytes;
    return windowsPath;
}

std::string TestMachine::writeTextFile(const std::string& windowsPath, const std::string& text) {
    std::string bytes;
    // Converts to the ANSI code page first, then puts a CR before each LF, so "a\nb" is written as
    // "a\r\nb".
    for (char c : Utf8ToAnsi(text)) {
        if (c == '\n')
            bytes += '\r';
        bytes += c;
    }
    return writeFile(windowsPath, bytes);
}

std::string TestMachine::writePlugin(const std::string& text, const std::string& name) {
    // Joins the temporary path and the name by plain concatenation and writes the text with CR LF
    // line ends.
    return writeTextFile(machine_->tempPath() + name, text);
}

void TestMachine::setLastAccess(const std::string& windowsPath, int daysAgo) {
    using namespace std::chrono;
    // Ten days back subtracts 10 * 86400 = 864000 seconds from the current Unix time.
    const auto secondsSince1970 =
        duration_cast<seconds>(system_clock::now().time_since_epoch()).count() -
        int64_t(daysAgo) * 24 * 60 * 60;
    // Seconds become 100-nanosecond ticks, and the constant moves the count from the Unix epoch to
    // the FILETIME epoch; the other two times are passed as nullopt.
    const platform::FILETIME when =
        platform::FILETIME((secondsSince1970 * 10000000) + 116444736000000000LL);
    if (!machine_->files().setFileTimes(windowsPath, std::nullopt, when, std::nullopt))
        throw std::runtime_error("cannot set the times of " + windowsPath);
}

void TestMachine::setRegistryValue(uint32_t root, const std::string& key, const std::string& name,
                                   uint32_t type, const std::string& data) {
    auto registry = machine_->registry().withFullRights();
    platform::RegKey k;
    // setValue runs only when createKey returned 0; a non-zero result from either raises.
    if (registry->createKey(root, key, platform::KEY_ALL_ACCESS, k) != 0 ||
        k.setValue(name, type, data) != 0)
        throw std::runtime_error("cannot write the registry value " + key + "\\" + name);
}

void TestMachine::setString(uint32_t root, const std::string& key, const std::string& name,
                            const std::string& value) {
    setRegistryValue(root, key, name, platform::REG_SZ, platform::MakeSzData(value));
}

void TestMachine::setDword(uint32_t root, const std::string& key, const std::string& name,
                           uint32_t value) {
    setRegistryValue(root, key, name, platform::REG_DWORD, platform::MakeDwordData(value));
}

// Only the OS profile is set; every other option keeps its default.
platform::MachineOptions WithProfile(const std::string& profile) {
    platform::MachineOptions options;
    options.osProfile = profile;
    return options;
}

} // namespace test_support
