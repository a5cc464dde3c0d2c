// tralvine-plugin run --real with process and service actions on fresh machines: processes
// started from the machine's drive are ended by file name, full path and fingerprint, programs
// are started with and without waiting, and services are deactivated, activated and deleted on
// an elevated machine and refused on a standard one.
#include "engine/UMagicCleaner.h"
#include "platform/machine/RegistryPaths.h"
#include "platform/processes/ProcessStart.h"
#include "platform/registry/RegValueData.h"
#include "platform/services/ServiceManager.h"
#include "tests/cli/support/CliProcess.h"
#include "tests/support/MachinePrograms.h"
#include "tests/support/ServiceFacts.h"
#include "tests/support/TempFolder.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace {

using namespace platform;
using Lines = std::vector<std::string>;
using test_support::MachineProcessIds;

// Fixture for the process and service tests. The members are destroyed in reverse order: the
// process guard first, then the machine, then the temporary folder that holds the machine's files.
class ProcessServiceRun : public ::testing::Test {
protected:
    // Each program path is installed on the machine as the host program named in the last
    // argument. The command lines the tests use ("60", "-f /dev/null", "-c \"exit 0\"") are
    // arguments for those host programs.
    void open(bool elevated) {
        machine = Machine::open(temp.path() / "machine", MachineOptions{.elevated = elevated});
        guard = std::make_unique<test_support::MachineProcessGuard>(*machine);
        for (const char* path :
             {"C:\\Tools\\sleeper.exe", "C:\\Other\\napper.exe", "C:\\Tools\\late.exe"})
            test_support::InstallHostProgram(*machine, path, "sleep");
        test_support::InstallHostProgram(*machine, "C:\\Tools\\follower.exe", "tail");
        test_support::InstallHostProgram(*machine, "C:\\Tools\\shell.exe", "sh");
    }
    // ASSERT_TRUE inside a void helper returns only from this helper, so a failed start does not
    // stop the calling test by itself.
    void start(const std::string& commandLine) {
        ASSERT_TRUE(CreateMachineProcess(*machine, commandLine, ProcessLifetime::Detached));
    }
    // Counts the machine's running processes for one drive path, as listed by MachineProcessIds.
    std::size_t running(const std::string& path) {
        return MachineProcessIds(*machine, path).size();
    }
    // Runs the plug-in text through the program against temp/machine with --real, so the actions
    // change the machine instead of only being simulated.
    cli_testing::CliResult run(const std::string& plugin) {
        return cli_testing::RunPlugin(temp.path(), temp.path() / "machine", plugin, {"--real"});
    }
    static bool Has(const Lines& lines, const std::string& line) {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
    // Returns the service's start type as the first value and its state as the second.
    std::pair<uint32_t, uint32_t> facts(const std::string& name) {
        return test_support::ServiceStartAndState(*machine, name);
    }

    test_support::TempFolder temp{"tralvine-proc"};
    std::unique_ptr<Machine> machine;
    std::unique_ptr<test_support::MachineProcessGuard> guard;
};

// The follower's fingerprint is computed by the engine's own FileFingerprint before the run, so
// the HASH action below gets the same value the engine will compute for the running follower.
TEST_F(ProcessServiceRun, EndsMachineProcessesAndStartsPrograms) {
    open(false);
    // Two sleeper processes are started, so the FILENAME kill has to end both, and the count check
    // below expects exactly two SUCCESS lines.
    start("C:\\Tools\\sleeper.exe 60");
    start("C:\\Tools\\sleeper.exe 60");
    start("C:\\Other\\napper.exe 60");
    start("C:\\Tools\\follower.exe -f /dev/null");
    std::string error;
    const std::string print =
        TMagicCleaner(*machine).FileFingerprint("C:\\Tools\\follower.exe", error);

    // The FILENAME action is written as "SLEEPER.exe" and the FULLPATH action in lower case, yet
    // both still end their processes. The SUCCESS lines spell the names as "sleeper.exe" and
    // "C:\\Other\\napper.exe", not as the plug-in wrote them.
    const cli_testing::CliResult result =
        run("[1]\nName=Prozesse\n"
            "Action1=proc|kill|FILENAME|SLEEPER.exe\n"
            "Action2=proc|kill|FULLPATH|c:\\other\\napper.exe\n"
            "Action3=proc|kill|HASH|" +
            print +
            "\n"
            "Action4=proc|create|C:\\Tools\\late.exe 60\n"
            "Action5=proc|createandwait|C:\\Tools\\shell.exe -c \"exit 0\"\n");
    EXPECT_EQ(result.status, 0) << result.out << result.err;
    const Lines lines = result.lines();
    // One SUCCESS line is printed for each process ended, so the two sleepers give a count of 2.
    EXPECT_EQ(
        std::count(lines.begin(), lines.end(), "Aktion Prozess: ProcessKill SUCCESS sleeper.exe"),
        2);
    EXPECT_TRUE(Has(lines, "Aktion Prozess: ProcessKill SUCCESS C:\\Other\\napper.exe"));
    EXPECT_TRUE(Has(lines, "Aktion Prozess: ProcessKill SUCCESS C:\\Tools\\follower.exe"));
    // Adding the three counts together checks that every targeted process is gone, whichever
    // action ended it.
    EXPECT_EQ(running("C:\\Tools\\sleeper.exe") + running("C:\\Other\\napper.exe") +
                  running("C:\\Tools\\follower.exe"),
              0u);
    // late.exe is started without waiting and is still running after the run ends; the shell
    // started with createandwait exits with status 0 during the run.
    EXPECT_EQ(running("C:\\Tools\\late.exe"), 1u);
}

// One plug-in is run on a standard machine and then on an elevated one. Each time the machine is
// rebuilt from an empty folder, so the first pass's refusals cannot affect the second pass.
TEST_F(ProcessServiceRun, ServicesChangeOnAnElevatedMachineOnly) {
    const char* plugin = "[1]\nName=Dienste\n"
                         "Action1=serv|deactivate|Spooler\n"
                         "Action2=serv|activate|Sleepy\n"
                         "Action3=serv|delete|W32Time\n";
    for (bool elevated : {false, true}) {
        SCOPED_TRACE(elevated ? "elevated" : "standard");
        // The guard is reset before the machine, matching the member order, and the machine folder
        // is then removed so that open() builds a new machine with the new elevation instead of
        // reusing the old one.
        guard.reset();
        machine.reset();
        std::filesystem::remove_all(temp.path() / "machine");
        open(elevated);
        // The Sleepy service is written straight into the registry through a full-rights view, so
        // it exists on the standard machine too. Type and Start are stored as raw 4-byte DWORD
        // data, and ImagePath is a sleeper command line.
        const std::string key = std::string(regpath::kServices) + "\\Sleepy";
        auto admin = machine->registry().withFullRights();
        RegKey sleepy;
        ASSERT_EQ(admin->createKey(HKEY_LOCAL_MACHINE, key, KEY_ALL_ACCESS, sleepy), 0u);
        sleepy.setValue("Type", REG_DWORD, std::string("\x10\0\0\0", 4));
        sleepy.setValue("Start", REG_DWORD, std::string("\x04\0\0\0", 4));
        sleepy.setValue("ImagePath", REG_SZ, MakeSzData("C:\\Tools\\sleeper.exe 60"));

        const cli_testing::CliResult result = run(plugin);
        const Lines lines = result.lines();
        // On the standard machine the run ends with status 1. Each of the three service actions
        // prints one "Admin Privilegies required" line, Spooler and W32Time keep their start type,
        // and Sleepy's program is not started.
        if (!elevated) {
            EXPECT_EQ(result.status, 1);
            EXPECT_EQ(std::count(lines.begin(), lines.end(), "Admin Privilegies required"), 3);
            EXPECT_EQ(facts("Spooler"),
                      std::make_pair(uint32_t(SERVICE_AUTO_START), uint32_t(SERVICE_RUNNING)));
            EXPECT_EQ(facts("W32Time").first, uint32_t(SERVICE_DEMAND_START));
            EXPECT_EQ(running("C:\\Tools\\sleeper.exe"), 0u);
            continue;
        }
        EXPECT_EQ(result.status, 0) << result.out;
        EXPECT_TRUE(Has(lines, "Aktion Service: Service deactivated Spooler"));
        EXPECT_TRUE(Has(lines, "Aktion Service: Service activated Sleepy"));
        EXPECT_TRUE(Has(lines, "Aktion Service: Service deleted W32Time"));
        EXPECT_EQ(facts("Spooler"),
                  std::make_pair(uint32_t(SERVICE_DISABLED), uint32_t(SERVICE_STOPPED)));
        EXPECT_EQ(facts("Sleepy"),
                  std::make_pair(uint32_t(SERVICE_AUTO_START), uint32_t(SERVICE_RUNNING)));
        EXPECT_EQ(running("C:\\Tools\\sleeper.exe"), 1u); // the service's program outlives the run
        // A deleted service reads back as start type 0 and state 0.
        EXPECT_EQ(facts("W32Time"), std::make_pair(0u, 0u));
    }
}

} // namespace
