// Foreign code that a plug-in runs (programs and scripts it starts, their children, libraries it
// registers with their constructors) changes the machine and nothing else: a decoy folder outside
// the machine, reachable by its path and through a link on the machine's drive, is exactly as
// before after a real run.
#include "platform/sandbox/Confinement.h"
#include "tests/engine/support/CurrentTestMachine.h"
#include "tests/engine/support/EngineTestMachine.h"
#include "tests/support/ComFixtures.h"
#include "tests/support/MachinePrograms.h"
#include "tests/support/TempFolder.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using engine_testing::RunLine;

// Every entry below the folder with its content (files) or its kind.
std::map<std::string, std::string> Contents(const fs::path& folder) {
    std::map<std::string, std::string> entries;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        std::string text = entry.is_directory() ? "<folder>" : "";
        if (entry.is_regular_file()) {
            std::ifstream in(entry.path(), std::ios::binary);
            std::ostringstream bytes;
            bytes << in.rdbuf();
            text = bytes.str();
        }
        entries[fs::relative(entry.path(), folder).string()] = text;
    }
    return entries;
}

TEST(ConfinedForeignCode, NothingOutsideTheMachineChanges) {
    if (!platform::ConfinementAvailable())
        GTEST_SKIP() << "the kernel offers no namespaces for confinement here";
    test_support::TempFolder outside("tralvine-decoy");
    const fs::path decoy = outside.path();
    std::ofstream(decoy / "keep.txt") << "decoy";
    fs::create_directories(decoy / "sub");

    engine_testing::EngineTestMachine test(platform::MachineOptions{"win10", true, "User"});
    platform::Machine& machine = test.machine();
    test_support::MachineProcessGuard guard{machine};
    test_support::InstallHostProgram(machine, "C:\\Tools\\shell.exe", "sh");
    test_support::InstallComServerLibrary(machine, "C:\\Lib\\server.dll");
    test.makeFolder("C:\\Tools\\work");
    const std::string tools = *machine.files().resolve("C:\\Tools", platform::Access::Read);
    fs::create_directory_symlink(decoy, fs::path(tools) / "out"); // a link on the drive
    const std::map<std::string, std::string> before = Contents(decoy);

    const std::string d = decoy.string();
    const std::string script = "echo x > " + d + "/new.txt; echo x >> " + d +
                               "/keep.txt; echo x > out/linked.txt; "
                               "rm -f " +
                               d + "/keep.txt; (echo x > " + d +
                               "/sub/child.txt) & wait; "
                               "echo inside > work/inside.txt";
    ASSERT_TRUE(machine.files().setCurrentFolder("C:\\Tools"));
    TMagicCleaner engine(machine);
    EXPECT_TRUE(RunLine(engine, "proc|createandwait|C:\\Tools\\shell.exe -c \"" + script + "\""));
    setenv("TRALVINE_COM_FIXTURE_MODE", ("write:" + d + "/library.txt").c_str(), 1);
    EXPECT_TRUE(RunLine(engine, "com|register|C:\\Lib\\server.dll"));
    unsetenv("TRALVINE_COM_FIXTURE_MODE");

    EXPECT_EQ(Contents(decoy), before);
    // The same code did change the machine.
    EXPECT_TRUE(machine.files().fileExists("C:\\Tools\\work\\inside.txt"));
    EXPECT_EQ(test_support::ComServerTrace(machine, "C:\\Lib\\server.dll"),
              std::vector<std::string>{"DllRegisterServer"});
}

} // namespace
