// `sc query|start|stop|config|delete` called in-process on a fresh machine: the status block as
// sc.exe prints it, the state changes it makes (a service whose program lies on the machine runs
// as a process of the machine while it is started), the failures with their Windows codes, and
// the usage errors.
#include "cli/commands/CommandLine.h"
#include "cli/commands/ScCommand.h"
#include "platform/machine/RegistryPaths.h"
#include "platform/registry/RegValueData.h"
#include "tests/support/MachinePrograms.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>
#include <sstream>

using namespace platform;

namespace {

// Each test gets an elevated machine in its own temporary folder. Members are destroyed in reverse
// order, so the process guard goes before the machine it refers to, and the machine goes before
// the folder.
class ScCommandTest : public ::testing::Test {
protected:
    void SetUp() override {
        machine = Machine::open(temp.path() / "machine", MachineOptions{.elevated = true});
        // The guard takes the machine by reference, so it can only be made after Machine::open has
        // returned.
        guard = std::make_unique<test_support::MachineProcessGuard>(*machine);
    }

    struct Result {
        int status;
        std::string out;
    };
    // Runs the command in-process and keeps only the status and standard output. The error stream
    // is dropped, so every failure text checked below must appear on standard output, as the "[SC]
    // ... FAILED" lines do.
    Result sc(const std::vector<std::string>& args) {
        std::ostringstream out, err;
        const int status = RunScCommand(*machine, args, out, err);
        return {status, out.str()};
    }
    // Cuts the value out of the STATE line of a query. 21 is the length of the label "STATE
    // : ", so "        STATE              : 4  RUNNING\n" gives "4  RUNNING". When no STATE line
    // exists, as after a failed query, the whole output is returned so the mismatch shows what sc
    // printed.
    std::string state(const std::string& name) {
        const std::string out = sc({"query", name}).out;
        const std::size_t at = out.find("STATE              : ");
        return at == std::string::npos ? out : out.substr(at + 21, out.find('\n', at) - at - 21);
    }
    // Writes a service key straight into the registry with full rights instead of using sc create,
    // so the service exists with only the three values set here.
    void addProgramService(const std::string& name, const std::string& imagePath) {
        auto admin = machine->registry().withFullRights();
        RegKey key;
        ASSERT_EQ(admin->createKey(HKEY_LOCAL_MACHINE,
                                   std::string(regpath::kServices) + "\\" + name, KEY_ALL_ACCESS,
                                   key),
                  0u);
        // REG_DWORD data is passed as its four raw little-endian bytes.
        key.setValue("Type", REG_DWORD, std::string("\x10\0\0\0", 4));
        key.setValue("Start", REG_DWORD, std::string("\x03\0\0\0", 4));
        key.setValue("ImagePath", REG_SZ, MakeSzData(imagePath));
    }

    test_support::TempFolder temp{"tralvine-sc"};
    std::unique_ptr<Machine> machine;
    std::unique_ptr<test_support::MachineProcessGuard> guard;
};

TEST_F(ScCommandTest, QueryPrintsTheStatusBlockOfOneServiceAndListsTheRunningOnes) {
    // The lowercase name still finds the service, and the block prints the name as it is stored.
    const Result one = sc({"query", "spooler"});
    EXPECT_EQ(one.status, 0);
    EXPECT_NE(one.out.find("\nSERVICE_NAME: Spooler\n"), std::string::npos) << one.out;
    EXPECT_NE(one.out.find("        TYPE               : 110  WIN32_OWN_PROCESS  (interactive)\n"),
              std::string::npos)
        << one.out;
    EXPECT_NE(one.out.find("        STATE              : 4  RUNNING\n"), std::string::npos);
    EXPECT_NE(one.out.find("        WIN32_EXIT_CODE    : 0  (0x0)\n"), std::string::npos);

    // Without a name, query lists services, and each entry's name line is followed directly by its
    // display name line.
    const Result all = sc({"query"});
    EXPECT_EQ(all.status, 0);
    EXPECT_NE(all.out.find("SERVICE_NAME: Spooler\nDISPLAY_NAME: "), std::string::npos);
    // A service that does not run is not among the active ones.
    EXPECT_EQ(all.out.find("SERVICE_NAME: W32Time\n"), std::string::npos) << all.out;
}

TEST_F(ScCommandTest, StopConfigStartAndDeleteChangeTheService) {
    // The steps run in order on one machine, and each relies on the state left by the one before.
    EXPECT_EQ(sc({"stop", "Spooler"}).status, 0);
    EXPECT_EQ(state("Spooler"), "1  STOPPED");

    // Options come as a key word ending in "=" followed by a separate value word.
    const Result config = sc({"config", "W32Time", "start=", "disabled", "DisplayName=", "Uhr"});
    EXPECT_EQ(config.status, 0);
    EXPECT_EQ(config.out, "[SC] ChangeServiceConfig SUCCESS\n");
    const Result refused = sc({"start", "W32Time"});
    EXPECT_EQ(refused.status, 1058); // the Windows error code, as sc.exe answers
    EXPECT_EQ(refused.out.rfind("[SC] StartService FAILED 1058:\n\n", 0), 0u) << refused.out;
    // The refused start leaves the service stopped.
    EXPECT_EQ(state("W32Time"), "1  STOPPED");

    // The value may also be glued to its key word in a single argument.
    ASSERT_EQ(sc({"config", "W32Time", "start=demand"}).status, 0);
    EXPECT_EQ(sc({"start", "W32Time"}).status, 0);
    EXPECT_EQ(state("W32Time"), "4  RUNNING");
    // Spooler depends on a service this machine does not have.
    const Result missing = sc({"start", "Spooler"});
    EXPECT_EQ(missing.out.rfind("[SC] StartService FAILED 1075:\n\n", 0), 0u) << missing.out;

    ASSERT_EQ(sc({"stop", "W32Time"}).status, 0);
    // A second stop of an already stopped service fails with 1062 instead of succeeding silently.
    const Result notStarted = sc({"stop", "W32Time"});
    EXPECT_EQ(notStarted.out.rfind("[SC] ControlService FAILED 1062:\n\n", 0), 0u)
        << notStarted.out;
    EXPECT_EQ(sc({"delete", "W32Time"}).out, "[SC] DeleteService SUCCESS\n");
    // After deletion the name is unknown: query fails at the open step with 1060, which is also
    // the exit status.
    const Result gone = sc({"query", "W32Time"});
    EXPECT_EQ(gone.status, 1060);
    EXPECT_EQ(gone.out.rfind("[SC] OpenService FAILED 1060:\n\n", 0), 0u) << gone.out;
}

TEST_F(ScCommandTest, AServiceOfAMachineProgramRunsAsAProcessWhileStarted) {
    const std::string program =
        test_support::InstallHostProgram(*machine, "C:\\Tools\\sleeper.exe", "sleep");
    // The image path passes 60 to the program after its path, so the sleeper keeps running until
    // the service is stopped.
    addProgramService("Sleepy", program + " 60");

    ASSERT_EQ(sc({"start", "Sleepy"}).status, 0);
    // Exactly one process of the program runs while the service is started. Starting it again
    // fails with 1056.
    EXPECT_EQ(test_support::MachineProcessIds(*machine, program).size(), 1u);
    const Result again = sc({"start", "Sleepy"});
    EXPECT_EQ(again.out.rfind("[SC] StartService FAILED 1056:\n\n", 0), 0u) << again.out;

    ASSERT_EQ(sc({"stop", "Sleepy"}).status, 0);
    // Stopping ends the process, so no process of the program remains.
    EXPECT_EQ(test_support::MachineProcessIds(*machine, program).size(), 0u);
    EXPECT_EQ(state("Sleepy"), "1  STOPPED");
}

TEST_F(ScCommandTest, CreateQcAndQueryByStateAsScExeDoes) {
    // The service is only created, never started, so it stays stopped despite start= auto; the
    // listing checks at the end depend on that.
    const Result created =
        sc({"create", "Tracer", "binPath=", "C:\\Tools\\tracer.exe -k", "start=", "auto",
            "DisplayName=", "Ablaufverfolgung", "depend=", "W32Time/Spooler"});
    EXPECT_EQ(created.status, 0);
    EXPECT_EQ(created.out, "[SC] CreateService SUCCESS\n");
    // qc finds the service under a different case. It prints each part of the slash-separated
    // depend= value on its own line and fills in what create was not given, such as LocalSystem as
    // start name and an empty load order group.
    EXPECT_EQ(sc({"qc", "tracer"}).out, "[SC] QueryServiceConfig SUCCESS\n\n"
                                        "SERVICE_NAME: Tracer\n"
                                        "        TYPE               : 10  WIN32_OWN_PROCESS\n"
                                        "        START_TYPE         : 2   AUTO_START\n"
                                        "        ERROR_CONTROL      : 1   NORMAL\n"
                                        "        BINARY_PATH_NAME   : C:\\Tools\\tracer.exe -k\n"
                                        "        LOAD_ORDER_GROUP   : \n"
                                        "        TAG                : 0\n"
                                        "        DISPLAY_NAME       : Ablaufverfolgung\n"
                                        "        DEPENDENCIES       : W32Time\n"
                                        "                           : Spooler\n"
                                        "        SERVICE_START_NAME : LocalSystem\n");
    // Names clash regardless of case, so TRACER fails with 1073, and the exit status equals that
    // code.
    const Result twice = sc({"create", "TRACER", "binPath=", "x.exe"});
    EXPECT_EQ(twice.status, 1073);
    EXPECT_EQ(twice.out.rfind("[SC] CreateService FAILED 1073:\n\n", 0), 0u) << twice.out;
    // A backslash in the service name is rejected with 123.
    EXPECT_EQ(sc({"create", "a\\b", "binPath=", "x.exe"}).status, 123);
    EXPECT_EQ(sc({"qc", "Nothing"}).status, 1060);

    // A stopped service shows only with state= inactive or all.
    for (const auto& [words, listed] : std::vector<std::pair<std::vector<std::string>, bool>>{
             {{"query"}, false},
             {{"query", "state=", "all"}, true},
             {{"queryex", "state=inactive"}, true},
             {{"query", "type=", "driver", "state=", "all"}, false}}) {
        // type= driver filters out this own-process service even with state= all.
        const Result r = sc(words);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out.find("SERVICE_NAME: Tracer\n") != std::string::npos, listed) << r.out;
    }
}

TEST_F(ScCommandTest, QueryAndStartShowTheProcessId) {
    const std::string program =
        test_support::InstallHostProgram(*machine, "C:\\Tools\\sleeper.exe", "sleep");
    addProgramService("Sleepy", program + " 60");
    // A stopped service shows PID 0.
    EXPECT_NE(sc({"query", "Sleepy"}).out.find("        PID                : 0\n"),
              std::string::npos);
    const Result started = sc({"start", "Sleepy"});
    ASSERT_EQ(started.status, 0) << started.out;
    // The PID printed by start, and by a later query, is the id of the single machine process
    // running the program.
    const std::vector<uint32_t> ids = test_support::MachineProcessIds(*machine, program);
    ASSERT_EQ(ids.size(), 1u);
    const std::string pidLine = "        PID                : " + std::to_string(ids[0]) + "\n";
    EXPECT_NE(started.out.find(pidLine), std::string::npos) << started.out;
    EXPECT_NE(sc({"query", "Sleepy"}).out.find(pidLine), std::string::npos);
    // This stop ends the sleeper process started here.
    ASSERT_EQ(sc({"stop", "Sleepy"}).status, 0);
}

TEST_F(ScCommandTest, MalformedCommandsAreUsageErrors) {
    // Every case must throw cli::UsageError instead of returning a status: no arguments, an
    // unknown verb, a missing or extra name, an option without value, an unknown value or key, a
    // key word without "=", create without binPath=, and qc without a name.
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"pause", "Spooler"},
        {"start"},
        {"query", "Spooler", "extra"},
        {"config", "Spooler", "start="},
        {"config", "Spooler", "start=", "sometimes"},
        {"config", "Spooler", "colour=", "red"},
        {"config", "Spooler", "binPath"},
        {"create", "NoPath", "start=", "auto"},
        {"query", "state=", "sometimes"},
        {"qc"},
    };
    for (const auto& args : cases) {
        SCOPED_TRACE(args.empty() ? std::string("<none>") : args[0]);
        EXPECT_THROW(sc(args), cli::UsageError);
    }
    EXPECT_EQ(state("Spooler"), "4  RUNNING"); // nothing was changed on the way
}

} // namespace
