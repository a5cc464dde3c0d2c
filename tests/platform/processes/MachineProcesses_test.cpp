// The machine's processes on a fresh machine with copies of host programs: starting them from
// Windows command lines, listing them, ending them, exit codes; and that no process outside the
// machine is ever listed or opened.
#include "common/Text.h"
#include "platform/errors/WinError.h"
#include "platform/processes/CommandLine.h"
#include "platform/processes/MachineProcesses.h"
#include "platform/processes/ProcessStart.h"
#include "platform/sandbox/Confinement.h"
#include "tests/support/MachinePrograms.h"
#include "tests/support/TestMachine.h"

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace platform;
using test_support::InstallHostProgram;
using test_support::MachineProcessIds;

class MachineProcesses : public ::testing::Test {
protected:
    // Copies host programs into the machine's drives, "sleep" as sleeper.exe and "sh" as
    // shell.exe. The tests start both by their Windows names.
    void SetUp() override {
        InstallHostProgram(machine(), "C:\\Tools\\sleeper.exe", "sleep");
        InstallHostProgram(machine(), "C:\\Tools\\shell.exe", "sh");
    }
    Machine& machine() { return test.machine(); }
    // Reads a machine file through the host path it resolves to.
    std::string content(const std::string& windowsPath) {
        std::ifstream in(*machine().files().resolve(windowsPath, Access::Read));
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    test_support::TestMachine test{MachineOptions{.elevated = true}};
    // Declared after `test`, so it is destroyed first, while the machine it refers to still
    // exists.
    test_support::MachineProcessGuard guard{test.machine()};
};

TEST_F(MachineProcesses, StartedProgramIsListedAndEndsWhenTerminated) {
    // A lower-case, differently spelled command line still finds the program.
    auto started =
        CreateMachineProcess(machine(), "c:\\tools\\SLEEPER.EXE 30", ProcessLifetime::Detached);
    ASSERT_TRUE(started);
    std::vector<MachineProcess> list;
    ASSERT_TRUE(ListMachineProcesses(machine().files().drives(), list));
    const auto entry = std::find_if(list.begin(), list.end(),
                                    [&](const auto& p) { return p.id == started->id(); });
    ASSERT_NE(entry, list.end());
    // The list shows the program's stored spelling, not the one typed on the command line.
    EXPECT_EQ(entry->path, "C:\\Tools\\sleeper.exe");
    // The test program itself lies outside the machine.
    EXPECT_TRUE(std::none_of(list.begin(), list.end(), [](const auto& p) {
        return p.id == static_cast<uint32_t>(getpid());
    }));

    auto opened = ProcessHandle::open(machine().files().drives(), started->id());
    ASSERT_TRUE(opened);
    // wait(0) only polls. WAIT_TIMEOUT shows the process is still running before it is ended.
    EXPECT_EQ(opened->wait(0), WAIT_TIMEOUT);
    ASSERT_TRUE(opened->terminate(0));
    EXPECT_EQ(opened->wait(10000), WAIT_OBJECT_0);
    EXPECT_TRUE(MachineProcessIds(machine(), "C:\\Tools\\sleeper.exe").empty());
    // Ending a process that has already exited fails with ERROR_ACCESS_DENIED.
    EXPECT_FALSE(opened->terminate(0));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
}

TEST_F(MachineProcesses, HostProcessesOutsideTheMachineCannotBeOpened) {
    // Both this test's own process and id 0 are refused with ERROR_INVALID_PARAMETER.
    EXPECT_FALSE(ProcessHandle::open(machine().files().drives(), static_cast<uint32_t>(getpid())));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_FALSE(ProcessHandle::open(machine().files().drives(), 0));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST_F(MachineProcesses, ChildReportsExitCodeArgumentsAndCurrentFolder) {
    // The current folder makes "shell" resolve to C:\\Tools\\shell.exe and puts out.txt there.
    ASSERT_TRUE(machine().files().setCurrentFolder("C:\\Tools"));
    // The line is split Windows-style, so "a b" stays one argument and c\\"d becomes c"d. For sh
    // -c the first argument, x, becomes $0 and is not printed, so the file holds only the other
    // two, each followed by '|'.
    auto child = CreateMachineProcess(
        machine(), R"(shell -c "printf '%s|' \"$@\" > out.txt; exit 3" x "a b" c\"d)",
        ProcessLifetime::Child);
    ASSERT_TRUE(child);
    EXPECT_EQ(child->wait(INFINITE), WAIT_OBJECT_0);
    uint32_t code = 0;
    ASSERT_TRUE(child->exitCode(code));
    EXPECT_EQ(code, 3u);
    EXPECT_EQ(content("C:\\Tools\\out.txt"), "a b|c\"d|");
}

// A started program gets the standard descriptors only, whatever the caller holds open.
TEST_F(MachineProcesses, ProgramsInheritNoOtherDescriptor) {
    const int opened = open("/dev/null", O_RDONLY);
    // dup2 leaves the new descriptor without close-on-exec, so only the start code can keep it
    // from the child.
    const int held = dup2(opened, 57); // without close-on-exec, at a number no shell uses
    close(opened);
    ASSERT_EQ(held, 57);
    ASSERT_TRUE(machine().files().setCurrentFolder("C:\\Tools"));
    auto child = CreateMachineProcess(machine(), "shell -c \"ls /proc/$$/fd > fds.txt\"",
                                      ProcessLifetime::Child);
    // Closed before the ASSERT, so a failed start does not leak the descriptor.
    close(held);
    ASSERT_TRUE(child);
    EXPECT_EQ(child->wait(INFINITE), WAIT_OBJECT_0);
    // The leading newline lets the first line of the listing match the "\n0\n" pattern too.
    const std::string fds = "\n" + content("C:\\Tools\\fds.txt");
    EXPECT_NE(fds.find("\n0\n1\n"), std::string::npos) << fds;
    EXPECT_EQ(fds.find("\n57\n"), std::string::npos) << fds;
}

// A script on the drives is a process of the machine, under the script's own path; what it starts
// from host programs carries the machine's mark, so that everything ends with the machine.
TEST_F(MachineProcesses, ScriptsAndWhatTheyStartBelongToTheMachine) {
    if (!ConfinementAvailable())
        GTEST_SKIP() << "the kernel offers no namespaces for confinement here";
    // A shell script under a Windows name. It is marked executable on the host next, since the
    // write leaves it without the execute bit.
    test.writeFile("C:\\Tools\\job.cmd", "#!/bin/sh\nsleep 30 &\nsleep 30\n");
    chmod(machine().files().resolve("C:\\Tools\\job.cmd", Access::Read)->c_str(), 0755);
    auto script = CreateMachineProcess(machine(), "C:\\Tools\\job.cmd", ProcessLifetime::Detached);
    ASSERT_TRUE(script);
    // The script is listed under its own machine path, not under the host shell that runs it.
    EXPECT_EQ(MachineProcessPath(machine().files().drives(), script->id()), "C:\\Tools\\job.cmd");

    // The script's two children are host programs: not listed, but marked.
    const auto children = [&] {
        // Reads the Linux /proc list of the script's direct children, one id per entry.
        std::ifstream in("/proc/" + std::to_string(script->id()) + "/task/" +
                         std::to_string(script->id()) + "/children");
        std::vector<pid_t> ids;
        for (pid_t id; in >> id;)
            ids.push_back(id);
        return ids;
    };
    // Both started and running `sleep` (until then a child is still a copy of the script).
    const auto sleeping = [](pid_t id) {
        std::error_code error;
        return std::filesystem::read_symlink("/proc/" + std::to_string(id) + "/exe", error)
                   .filename() == "sleep";
    };
    // Polls for up to about 3 seconds until both children have exec'd `sleep`.
    for (int wait = 0; wait < 300; ++wait) {
        const std::vector<pid_t> ids = children();
        if (ids.size() == 2 && std::all_of(ids.begin(), ids.end(), sleeping))
            break;
        usleep(10000);
    }
    const std::vector<pid_t> started = children();
    ASSERT_EQ(started.size(), 2u);
    // A host program started by the script is not a machine process, so it has no machine path.
    EXPECT_FALSE(MachineProcessPath(machine().files().drives(), static_cast<uint32_t>(started[0])));

    // Ending by the machine's mark reaches the script and also the unlisted children that carry
    // the mark.
    EXPECT_TRUE(EndMachineProcesses(machine().files().drives(), machine().processMark()));
    EXPECT_EQ(script->wait(5000), WAIT_OBJECT_0);
    for (const pid_t id : started) {
        // kill with signal 0 only checks that the id still exists. Each child gets up to about 2
        // seconds to go.
        for (int wait = 0; kill(id, 0) == 0 && wait < 200; ++wait)
            usleep(10000);
        EXPECT_NE(kill(id, 0), 0) << id;
    }
}

TEST_F(MachineProcesses, StartFailuresCarryWindowsCodes) {
    test.writeFile("C:\\Tools\\text.exe", "not a program");
    const auto host = *machine().files().resolve("C:\\Tools\\text.exe", Access::Read);
    EXPECT_FALSE(CreateMachineProcess(machine(), "C:\\Tools\\text.exe", ProcessLifetime::Child));
    // Without the execute bit the start fails with ERROR_ACCESS_DENIED.
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED); // the host may not run it
    chmod(host.c_str(), 0755);
    EXPECT_FALSE(CreateMachineProcess(machine(), "C:\\Tools\\text.exe", ProcessLifetime::Child));
    // Once executable, text that is no program gives ERROR_BAD_EXE_FORMAT.
    EXPECT_EQ(GetLastError(), ERROR_BAD_EXE_FORMAT);
    EXPECT_FALSE(CreateMachineProcess(machine(), "C:\\Tools\\none.exe", ProcessLifetime::Detached));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST_F(MachineProcesses, ProgramsAreFoundAsCreateProcessFindsThem) {
    InstallHostProgram(machine(), "C:\\Apps Dir\\My App\\tool.exe", "true");
    InstallHostProgram(machine(), machine().systemDirectory() + "\\systool.exe", "true");
    ASSERT_TRUE(machine().files().setCurrentFolder("C:\\Tools"));
    struct Case {
        std::string line;
        std::string program; // empty: none found
        std::string arguments;
    } cases[] = {
        {"C:\\Apps Dir\\My App\\tool.exe -x", "C:\\Apps Dir\\My App\\tool.exe", " -x"},
        {"C:\\Apps Dir\\My App\\tool -x", "C:\\Apps Dir\\My App\\tool.exe", " -x"},
        {"\"C:\\Apps Dir\\My App\\tool.exe\"-x", "C:\\Apps Dir\\My App\\tool.exe", "-x"},
        {"  sleeper 5", "C:\\Tools\\sleeper.exe", " 5"},
        {"systool", machine().systemDirectory() + "\\systool.exe", ""},
        {"\"C:\\Apps Dir\\My App\\tool\" a", "C:\\Apps Dir\\My App\\tool.exe", " a"},
        {"\"C:\\Apps Dir\\My\" App\\tool.exe", "", ""},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        const auto found = FindCommandLineProgram(machine(), c.line);
        if (c.program.empty()) {
            EXPECT_FALSE(found) << c.line;
            EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND) << c.line;
            continue;
        }
        ASSERT_TRUE(found) << c.line;
        // AnsiSameText compares without regard to case, because the found spelling may differ from
        // the expected one.
        EXPECT_TRUE(AnsiSameText(found->program, c.program)) << c.line << ": " << found->program;
        EXPECT_EQ(found->arguments, c.arguments) << c.line;
    }
}

TEST(CommandLineArguments, SplitAsTheCRuntimeSplits) {
    using Args = std::vector<std::string>;
    // Backslashes count only before a quote: 2n of them give n and the quote still opens or
    // closes, while 2n+1 give n and a literal quote. Inside quotes, "" gives one quote. A line of
    // blanks gives no arguments.
    const std::pair<const char*, Args> cases[] = {
        {R"(a  b	c)", {"a", "b", "c"}},
        {R"("a b" c)", {"a b", "c"}},
        {R"(a\\b "c\\" d)", {"a\\\\b", "c\\", "d"}},
        {R"(\"x\" "y\"z")", {"\"x\"", "y\"z"}},
        {R"("a""b" "")", {"a\"b", ""}},
        {R"(\\\"q)", {"\\\"q"}},
        {"   ", {}},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(SplitCommandLineArguments(text), expected) << text;
}

} // namespace
