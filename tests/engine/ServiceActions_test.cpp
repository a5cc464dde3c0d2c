// The service executor on fresh machines: deactivate, activate and delete on an elevated
// machine (a service with a program of the machine runs and ends as a process), simulation,
// services that are not installed, the refusal without administrator rights, and the systems
// outside the NT family.
#include "engine/actions/ServiceAction.h"
#include "platform/machine/RegistryPaths.h"
#include "platform/services/ServiceManager.h"
#include "system/USystemLevel.h"
#include "tests/engine/support/CurrentTestMachine.h"
#include "tests/engine/support/EngineTestMachine.h"
#include "tests/support/MachinePrograms.h"
#include "tests/support/ServiceFacts.h"

#include <gtest/gtest.h>

namespace {

using namespace platform;
using engine_testing::LogCapture;
using engine_testing::RunLine;
using Lines = std::vector<std::string>;

// Each test gets an elevated machine with a disabled own-process service Sleepy whose image path
// starts the host program registered as C:\Tools\sleeper.exe with argument 60. Starting Sleepy
// therefore leaves one process of that image that sleepers() can count.
class ServiceActions : public ::testing::Test {
protected:
    void SetUp() override {
        InitSystemLevel(machine());
        test_support::InstallHostProgram(machine(), "C:\\Tools\\sleeper.exe", "sleep");
        const std::string key = std::string(regpath::kServices) + "\\Sleepy";
        test.setDword(HKEY_LOCAL_MACHINE, key, "Type", SERVICE_WIN32_OWN_PROCESS);
        test.setDword(HKEY_LOCAL_MACHINE, key, "Start", SERVICE_DISABLED);
        test.setString(HKEY_LOCAL_MACHINE, key, "ImagePath", "C:\\Tools\\sleeper.exe 60");
    }
    // Sets the system level from this machine again after each test, as SetUp does before it.
    void TearDown() override { InitSystemLevel(machine()); }
    Machine& machine() { return test.machine(); }

    // Start type and state of a service; {0, 0} when it is not installed.
    std::pair<uint32_t, uint32_t> facts(const std::string& name) {
        return test_support::ServiceStartAndState(machine(), name);
    }
    // Drops the first and last captured lines, the dispatcher's own frame ("AkTION: Start" …
    // "Aktion: ENDE", as the rights test shows in full), so only the executor's lines remain;
    // needs at least two captured lines.
    Lines executorLines() const { return Lines(log.lines.begin() + 1, log.lines.end() - 1); }
    std::size_t sleepers() {
        return test_support::MachineProcessIds(machine(), "C:\\Tools\\sleeper.exe").size();
    }

    // Declaration order matters: guard, engine and log all take test.machine(), so test must be
    // built first, and they are destroyed before it.
    engine_testing::EngineTestMachine test{MachineOptions{.elevated = true}};
    test_support::MachineProcessGuard guard{test.machine()};
    TMagicCleaner engine{test.machine()};
    LogCapture log{engine};
};

// The action word matches in any case ("ACTIVATE", "deactivate"), and the service name resolves
// whatever its case while the log echoes it as written. Activation sets automatic start and runs
// the service; deactivation disables it and ends its process.
TEST_F(ServiceActions, ActivateStartsADisabledServiceAndDeactivateStopsIt) {
    EXPECT_TRUE(RunLine(engine, "serv|ACTIVATE|sleepy"));
    EXPECT_EQ(facts("Sleepy"),
              std::make_pair(uint32_t(SERVICE_AUTO_START), uint32_t(SERVICE_RUNNING)));
    EXPECT_EQ(sleepers(), 1u);
    EXPECT_EQ(executorLines(),
              (Lines{"Aktion Service: START", "Aktion Service: Service activated sleepy",
                     "Aktion Service: END"}));
    // Clears the log so that executorLines() sees only the deactivate run.
    log.lines.clear();
    EXPECT_TRUE(RunLine(engine, "serv|deactivate|Sleepy"));
    EXPECT_EQ(facts("Sleepy"),
              std::make_pair(uint32_t(SERVICE_DISABLED), uint32_t(SERVICE_STOPPED)));
    EXPECT_EQ(sleepers(), 0u);
    EXPECT_EQ(executorLines(),
              (Lines{"Aktion Service: START", "Aktion Service: Service deactivated Sleepy",
                     "Aktion Service: END"}));
    // A stopped service deactivates all the same.
    EXPECT_TRUE(RunLine(engine, "serv|deactivate|W32Time"));
    // W32Time starts out stopped, yet deactivation still sets its start type to disabled and
    // reports success.
    EXPECT_EQ(facts("W32Time").first, uint32_t(SERVICE_DISABLED));
}

TEST_F(ServiceActions, ActivateLeavesAServiceThatIsNotDisabled) {
    // Activation acts only on a disabled service: W32Time on demand start returns false, logs "not
    // activated" and keeps its start type and stopped state.
    EXPECT_FALSE(RunLine(engine, "serv|activate|W32Time")); // manual start
    EXPECT_EQ(facts("W32Time"),
              std::make_pair(uint32_t(SERVICE_DEMAND_START), uint32_t(SERVICE_STOPPED)));
    EXPECT_EQ(executorLines(),
              (Lines{"Aktion Service: START", "Aktion Service: Service not activated W32Time",
                     "Aktion Service: END"}));
}

TEST_F(ServiceActions, DeleteStopsAndRemovesTheService) {
    // Activates first so that delete has to stop a running process before removing the service.
    ASSERT_TRUE(RunLine(engine, "serv|activate|Sleepy"));
    log.lines.clear();
    EXPECT_TRUE(RunLine(engine, "serv|delete|Sleepy"));
    // {0, 0} is what facts() gives for a service that is not installed.
    EXPECT_EQ(facts("Sleepy"), std::make_pair(0u, 0u));
    EXPECT_EQ(sleepers(), 0u);
    EXPECT_EQ(executorLines(),
              (Lines{"Aktion Service: START", "Aktion Service: Service deleted Sleepy",
                     "Aktion Service: END"}));
    // Once gone, it is not installed.
    log.lines.clear();
    // A second delete of the same service fails and logs "not installed" instead of "deleted".
    EXPECT_FALSE(RunLine(engine, "serv|delete|Sleepy"));
    EXPECT_EQ(executorLines(),
              (Lines{"Aktion Service: START", "Aktion Service: Service not installed",
                     "Aktion Service: END"}));
}

TEST_F(ServiceActions, ServiceMarkedForDeletionCountsAsDeleted) {
    // Deleting the running Spooler only marks it for deletion. DeleteServiceByName still counts
    // that as deleted, and it also returns true for a name that does not exist, unlike the
    // executor's delete.
    auto scm = ServiceControlManager::open(machine(), "", SC_MANAGER_ALL_ACCESS);
    ASSERT_TRUE(
        scm->openService("Spooler", SERVICE_ALL_ACCESS)->deleteService()); // running: marked
    EXPECT_TRUE(DeleteServiceByName(machine(), "Spooler"));
    EXPECT_TRUE(DeleteServiceByName(machine(), "NoSuchService"));
}

TEST_F(ServiceActions, SimulationOnlyNamesTheChange) {
    // In report mode each action returns true and logs only what it would change; Sleepy stays
    // disabled and Spooler keeps running. A missing service still fails with "not installed".
    engine.SetReport(true);
    EXPECT_TRUE(RunLine(engine, "serv|activate|Sleepy"));
    EXPECT_TRUE(RunLine(engine, "serv|deactivate|Spooler"));
    EXPECT_TRUE(RunLine(engine, "serv|delete|Spooler"));
    EXPECT_FALSE(RunLine(engine, "serv|delete|NoSuchService"));
    EXPECT_EQ(facts("Sleepy"),
              std::make_pair(uint32_t(SERVICE_DISABLED), uint32_t(SERVICE_STOPPED)));
    EXPECT_EQ(facts("Spooler"),
              std::make_pair(uint32_t(SERVICE_AUTO_START), uint32_t(SERVICE_RUNNING)));
    Lines logged;
    // Keeps only the lines outside the dispatcher's and executor's START/END frame, that is the
    // simulation messages and the not-installed answer.
    for (const auto& line : log.lines)
        if (!line.starts_with("Aktion Service: START") &&
            !line.starts_with("Aktion Service: END") && !line.starts_with("AkTION") &&
            line != "Aktion: ENDE")
            logged.push_back(line);
    EXPECT_EQ(logged, (Lines{"Aktiviere Service Sleepy", "Deaktiviere Service Spooler",
                             "Lösche Service Spooler", "Aktion Service: Service not installed"}));
}

// With no service name the executor logs an error and stops before its END line. With an unknown
// action word it logs the whole line appended directly to the error text, then END.
TEST_F(ServiceActions, MalformedLines) {
    const struct {
        std::string line;
        Lines expected;
    } cases[] = {
        {"serv|delete", {"Aktion Service: START", "Aktion Service: error not enough params"}},
        {"serv|restart|Spooler",
         {"Aktion Service: START", "Aktion Service: error unknown actiontypeserv|restart|Spooler",
          "Aktion Service: END"}},
    };
    for (const auto& c : cases) {
        log.lines.clear();
        EXPECT_FALSE(RunLine(engine, c.line)) << c.line;
        EXPECT_EQ(executorLines(), c.expected) << c.line;
    }
}

// A default machine is not elevated: the executor refuses with an unprefixed "Admin Privilegies
// required" line and no END. On a win98 profile delete returns true but logs nothing between START
// and the dispatcher's end.
TEST(ServiceActionsRights, StandardUserIsRefusedAndOldSystemsDoNothing) {
    engine_testing::EngineTestMachine standard;
    TMagicCleaner engine{standard.machine()};
    LogCapture log{engine};
    InitSystemLevel(standard.machine());
    EXPECT_FALSE(RunLine(engine, "serv|deactivate|Spooler"));
    EXPECT_EQ(log.lines, (Lines{"AkTION: Start", "Aktion Service: START",
                                "Admin Privilegies required", "Aktion: ENDE"}));

    engine_testing::EngineTestMachine old{MachineOptions{.osProfile = "win98"}};
    TMagicCleaner oldEngine{old.machine()};
    LogCapture oldLog{oldEngine};
    InitSystemLevel(old.machine());
    EXPECT_TRUE(RunLine(oldEngine, "serv|delete|Spooler"));
    EXPECT_EQ(oldLog.lines, (Lines{"AkTION: Start", "Aktion Service: START", "Aktion: ENDE"}));
    // Leaves the system level set from the NT machine rather than from the win98 one.
    InitSystemLevel(standard.machine());
}

} // namespace
