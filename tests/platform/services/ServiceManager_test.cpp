// The machine's service control manager on fresh machines: the states a new machine starts
// with, the state machine of start, stop, pause and continue with its error codes, services
// whose programs run as processes of the machine, dependencies, deletion with its mark,
// configuration changes, the database lock, and the rights of standard users.
#include "platform/errors/WinError.h"
#include "platform/machine/RegistryPaths.h"
#include "platform/registry/RegValueData.h"
#include "platform/services/ServiceManager.h"
#include "tests/support/MachinePrograms.h"
#include "tests/support/TestMachine.h"

#include <gtest/gtest.h>

namespace {

using namespace platform;
using test_support::MachineProcessIds;

// Held as a std::string so that + can join it directly to string literals when building service
// key paths.
const std::string kServices = regpath::kServices;

class ServiceManager : public ::testing::Test {
protected:
    // The host program is installed and the service keys are written before the manager is opened.
    // A fatal failure in SetUp skips the test body.
    void SetUp() override {
        test_support::InstallHostProgram(machine(), "C:\\Tools\\sleeper.exe", "sleep");
        install("Alpha", "C:\\Tools\\sleeper.exe 60", SERVICE_DEMAND_START, {});
        // The lowercase dependency name and the %SystemDrive% image path both have to resolve like
        // Alpha's: a later test expects two processes of the same program once Beta starts.
        install("Beta", "%SystemDrive%\\Tools\\sleeper.exe 60", SERVICE_DEMAND_START, {"ALPHA"});
        scm = ServiceControlManager::open(machine(), "", SC_MANAGER_ALL_ACCESS);
        ASSERT_TRUE(scm);
    }
    Machine& machine() { return test.machine(); }

    // Installs a service as "reg add" would: a Services subkey with a Win32 "Type".
    void install(const std::string& name, const std::string& image, uint32_t start,
                 const std::vector<std::string>& dependencies) {
        // Each name becomes one subkey of the Services key. Nothing is checked here, so a name
        // that is already installed has its values overwritten.
        const std::string key = kServices + "\\" + name;
        test.setDword(HKEY_LOCAL_MACHINE, key, "Type", SERVICE_WIN32_OWN_PROCESS);
        test.setDword(HKEY_LOCAL_MACHINE, key, "Start", start);
        test.setString(HKEY_LOCAL_MACHINE, key, "ImagePath", image);
        // DependOnService is written only when there are dependencies, so a service without any
        // has no such value at all.
        if (!dependencies.empty())
            test.setRegistryValue(HKEY_LOCAL_MACHINE, key, "DependOnService", REG_MULTI_SZ,
                                  MakeMultiSzData(dependencies));
    }

    // Answers 0 when the service cannot be opened or queried. Real service states start at
    // SERVICE_STOPPED, so 0 also stands for a service that no longer exists.
    uint32_t state(const std::string& name) {
        auto service = scm->openService(name, SERVICE_QUERY_STATUS);
        ServiceStatus status;
        if (!service || !service->queryServiceStatus(status))
            return 0;
        return status.currentState;
    }
    std::unique_ptr<ServiceHandle> open(const std::string& name) {
        return scm->openService(name, SERVICE_ALL_ACCESS);
    }
    // Sends a control and answers its error code (0 on success).
    uint32_t control(const std::string& name, uint32_t code) {
        ServiceStatus status;
        // GetLastError is read straight after the failing call, before any other call can
        // overwrite it; this helper and start() answer 0 when the call succeeds.
        return open(name)->controlService(code, status) ? 0 : GetLastError();
    }
    uint32_t start(const std::string& name) {
        return open(name)->startService() ? 0 : GetLastError();
    }

    // The guard is built from test.machine(), so it must be declared after test; members are
    // destroyed in reverse, so the guard goes before the machine does.
    test_support::TestMachine test{MachineOptions{.elevated = true}};
    test_support::MachineProcessGuard guard{test.machine()};
    std::unique_ptr<ServiceControlManager> scm;
};

TEST_F(ServiceManager, NewMachineRunsItsAutomaticServices) {
    EXPECT_EQ(state("RpcSs"), SERVICE_RUNNING);
    EXPECT_EQ(state("Spooler"), SERVICE_RUNNING);
    EXPECT_EQ(state("Beep"), SERVICE_RUNNING); // a system-start driver
    EXPECT_EQ(state("W32Time"), SERVICE_STOPPED);
    EXPECT_EQ(state("RemoteRegistry"), SERVICE_STOPPED);
    // Alpha is only written to the registry in SetUp and is never started, so it stays stopped.
    EXPECT_EQ(state("Alpha"), SERVICE_STOPPED); // installed later: stopped
}

// This test walks W32Time through stopped, running, paused, running and stopped again, checking
// the error code of each transition that is not allowed from the current state.
TEST_F(ServiceManager, StateMachineAndItsErrorCodes) {
    EXPECT_EQ(control("W32Time", SERVICE_CONTROL_STOP), ERROR_SERVICE_NOT_ACTIVE);
    EXPECT_EQ(start("W32Time"), 0u);
    EXPECT_EQ(state("W32Time"), SERVICE_RUNNING);
    EXPECT_EQ(start("W32Time"), ERROR_SERVICE_ALREADY_RUNNING);
    EXPECT_EQ(control("W32Time", SERVICE_CONTROL_PAUSE), 0u);
    EXPECT_EQ(state("W32Time"), SERVICE_PAUSED);
    EXPECT_EQ(control("W32Time", SERVICE_CONTROL_INTERROGATE), 0u);
    EXPECT_EQ(control("W32Time", SERVICE_CONTROL_CONTINUE), 0u);
    EXPECT_EQ(state("W32Time"), SERVICE_RUNNING);
    EXPECT_EQ(control("W32Time", 200), 0u); // the service's own code
    EXPECT_EQ(control("W32Time", 0), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(control("W32Time", SERVICE_CONTROL_SHUTDOWN), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(control("W32Time", SERVICE_CONTROL_STOP), 0u);
    EXPECT_EQ(state("W32Time"), SERVICE_STOPPED);
    EXPECT_EQ(control("W32Time", SERVICE_CONTROL_PAUSE), ERROR_SERVICE_NOT_ACTIVE);

    // RemoteRegistry is disabled on a new machine, so starting it fails before any program runs.
    EXPECT_EQ(start("RemoteRegistry"), ERROR_SERVICE_DISABLED);
    EXPECT_EQ(control("Beep", SERVICE_CONTROL_PAUSE), ERROR_INVALID_SERVICE_CONTROL);
    EXPECT_FALSE(scm->openService("NoSuchService", SERVICE_QUERY_STATUS));
    EXPECT_EQ(GetLastError(), ERROR_SERVICE_DOES_NOT_EXIST);
    // A backslash makes the name invalid rather than a path to a subkey, so the error differs from
    // that of a missing service.
    EXPECT_FALSE(scm->openService("Alpha\\Sub", SERVICE_QUERY_STATUS));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_NAME);
}

TEST_F(ServiceManager, ProgramOfAServiceRunsAsAProcessOfTheMachine) {
    // The lowercase "beta" still finds the service, so names are matched without regard to case.
    // Starting Beta also starts its dependency Alpha.
    EXPECT_EQ(start("beta"), 0u); // starts Alpha first, which it depends on
    EXPECT_EQ(state("Alpha"), SERVICE_RUNNING);
    EXPECT_EQ(MachineProcessIds(machine(), "C:\\Tools\\sleeper.exe").size(), 2u);

    // Alpha cannot be stopped while Beta, which depends on it, is running. The active dependents
    // it reports are exactly that one service.
    EXPECT_EQ(control("Alpha", SERVICE_CONTROL_STOP), ERROR_DEPENDENT_SERVICES_RUNNING);
    std::vector<EnumServiceStatus> dependents;
    ASSERT_TRUE(open("Alpha")->enumDependentServices(SERVICE_ACTIVE, dependents));
    ASSERT_EQ(dependents.size(), 1u);
    EXPECT_EQ(dependents[0].serviceName, "Beta");

    EXPECT_EQ(control("Beta", SERVICE_CONTROL_STOP), 0u);
    // Stopping Beta ends its process only, which leaves Alpha's single process.
    EXPECT_EQ(MachineProcessIds(machine(), "C:\\Tools\\sleeper.exe").size(), 1u);
    // A service whose program ends by itself is stopped, with the failure noted.
    test_support::EndMachineProcesses(machine());
    // After its process is ended from outside, the next query finds Alpha stopped with
    // ERROR_PROCESS_ABORTED rather than the exit code of a normal stop.
    ServiceStatus status;
    ASSERT_TRUE(open("Alpha")->queryServiceStatus(status));
    EXPECT_EQ(status.currentState, SERVICE_STOPPED);
    EXPECT_EQ(status.win32ExitCode, ERROR_PROCESS_ABORTED);
}

TEST_F(ServiceManager, DependenciesThatCannotStart) {
    // A dependency with no key at all gives DEPENDENCY_DELETED. A dependency that exists but is
    // disabled gives DEPENDENCY_FAIL, and the dependent stays stopped.
    install("Gamma", "x.exe", SERVICE_DEMAND_START, {"Missing"});
    EXPECT_EQ(start("Gamma"), ERROR_SERVICE_DEPENDENCY_DELETED);
    install("Delta", "x.exe", SERVICE_DEMAND_START, {"RemoteRegistry"});
    EXPECT_EQ(start("Delta"), ERROR_SERVICE_DEPENDENCY_FAIL);
    EXPECT_EQ(state("Delta"), SERVICE_STOPPED);

    // Beta already depends on Alpha, so making Alpha depend on Beta would close a cycle and is
    // refused.
    ServiceConfigChange circular;
    circular.dependencies = std::vector<std::string>{"Beta"};
    EXPECT_FALSE(open("Alpha")->changeServiceConfig(circular));
    EXPECT_EQ(GetLastError(), ERROR_CIRCULAR_DEPENDENCY);
}

// Deleting a running service only marks it. Further deletes, config changes and controls other
// than stop are then refused, and stopping it removes its process and its registry key.
TEST_F(ServiceManager, RunningServiceIsMarkedForDeletionAndGoesWhenItStops) {
    EXPECT_EQ(start("Alpha"), 0u);
    auto alpha = open("Alpha");
    ASSERT_TRUE(alpha->deleteService());
    EXPECT_FALSE(alpha->deleteService());
    EXPECT_EQ(GetLastError(), ERROR_SERVICE_MARKED_FOR_DELETE);
    ServiceConfigChange change;
    change.startType = SERVICE_DISABLED;
    EXPECT_FALSE(alpha->changeServiceConfig(change));
    EXPECT_EQ(GetLastError(), ERROR_SERVICE_MARKED_FOR_DELETE);
    // A new handle can still be opened on a marked service; the refusal comes from the control
    // itself.
    EXPECT_EQ(control("Alpha", SERVICE_CONTROL_PAUSE), ERROR_SERVICE_MARKED_FOR_DELETE);

    ServiceStatus status;
    // Stop is sent through the handle held since before the mark, and it succeeds.
    ASSERT_TRUE(alpha->controlService(SERVICE_CONTROL_STOP, status));
    EXPECT_EQ(status.currentState, SERVICE_STOPPED);
    EXPECT_TRUE(MachineProcessIds(machine(), "C:\\Tools\\sleeper.exe").empty());
    EXPECT_FALSE(scm->openService("Alpha", SERVICE_QUERY_STATUS));
    EXPECT_EQ(GetLastError(), ERROR_SERVICE_DOES_NOT_EXIST);
    RegKey key;
    EXPECT_EQ(
        machine().registry().openKey(HKEY_LOCAL_MACHINE, kServices + "\\Alpha", KEY_READ, key),
        ERROR_FILE_NOT_FOUND);

    // A stopped service goes at once.
    ASSERT_TRUE(open("W32Time")->deleteService());
    // state() answers 0 because openService now fails.
    EXPECT_EQ(state("W32Time"), 0u);
}

// Fields of ServiceConfigChange that are left unset keep their old values, as the unchanged
// binaryPathName shows.
TEST_F(ServiceManager, ConfigurationChangesAreWrittenToTheRegistry) {
    auto alpha = open("Alpha");
    ServiceConfigChange change;
    change.startType = SERVICE_AUTO_START;
    change.displayName = "Alpha Service";
    // The "+" entry names a load-order group, not a service. It is read back exactly as it was
    // given.
    change.dependencies = std::vector<std::string>{"RpcSs", "+NetworkProvider"};
    ASSERT_TRUE(alpha->changeServiceConfig(change));
    ASSERT_TRUE(alpha->changeDescription("Does alpha things."));
    ServiceConfig config;
    ASSERT_TRUE(alpha->queryServiceConfig(config));
    EXPECT_EQ(config.startType, SERVICE_AUTO_START);
    EXPECT_EQ(config.displayName, "Alpha Service");
    EXPECT_EQ(config.binaryPathName, "C:\\Tools\\sleeper.exe 60");
    EXPECT_EQ(config.dependencies, (std::vector<std::string>{"RpcSs", "+NetworkProvider"}));
    // install() writes no account, yet the manager reports LocalSystem.
    EXPECT_EQ(config.serviceStartName, "LocalSystem");
    std::string description;
    ASSERT_TRUE(alpha->queryDescription(description));
    EXPECT_EQ(description, "Does alpha things.");
    std::string keyName;
    // A lowercase display name finds the service's key name, so display names are also matched
    // without regard to case.
    ASSERT_TRUE(scm->getServiceKeyName("alpha service", keyName));
    EXPECT_EQ(keyName, "Alpha");

    // Builds a change with just one field set, so each refused row tests that field alone.
    auto with = [](auto set) {
        ServiceConfigChange c;
        set(c);
        return c;
    };
    const std::pair<ServiceConfigChange, uint32_t> refused[] = {
        // Boot start is for drivers only.
        {with([](auto& c) { c.startType = SERVICE_BOOT_START; }), ERROR_INVALID_PARAMETER},
        {with([](auto& c) { c.startType = 5; }), ERROR_INVALID_PARAMETER},
        {with([](auto& c) { c.errorControl = 4; }), ERROR_INVALID_PARAMETER},
        {with([](auto& c) { c.serviceType = 0x40; }), ERROR_INVALID_PARAMETER},
        {with([](auto& c) { c.displayName = "Print Spooler"; }), ERROR_DUPLICATE_SERVICE_NAME},
        {with([](auto& c) { c.displayName = "beta"; }), ERROR_DUPLICATE_SERVICE_NAME},
    };
    for (const auto& [change, error] : refused) {
        EXPECT_FALSE(alpha->changeServiceConfig(change));
        EXPECT_EQ(GetLastError(), error);
    }
}

TEST_F(ServiceManager, EnumerationByTypeAndState) {
    std::vector<EnumServiceStatus> services;
    // On a new machine Beep is the only driver.
    ASSERT_TRUE(scm->enumServicesStatus(SERVICE_DRIVER, SERVICE_STATE_ALL, services));
    ASSERT_EQ(services.size(), 1u);
    EXPECT_EQ(services[0].serviceName, "Beep");
    ASSERT_TRUE(scm->enumServicesStatus(SERVICE_WIN32, SERVICE_INACTIVE, services));
    std::vector<std::string> names;
    for (const auto& s : services)
        names.push_back(s.serviceName);
    // The comparison is order-sensitive, so the enumeration has to return these inactive Win32
    // services in exactly this order.
    EXPECT_EQ(names, (std::vector<std::string>{"Alpha", "Beta", "Fax", "RemoteRegistry", "W32Time",
                                               "wuauserv"}));
    // A service type of 0 selects nothing and is refused.
    EXPECT_FALSE(scm->enumServicesStatus(0, SERVICE_STATE_ALL, services));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

// The lock belongs to the manager handle that took it. A second handle of the same machine can see
// who holds it but can neither take it nor release it.
TEST_F(ServiceManager, DatabaseLockIsHeldByOneManager) {
    auto other = ServiceControlManager::open(machine(), "", SC_MANAGER_ALL_ACCESS);
    ASSERT_TRUE(scm->lockDatabase());
    EXPECT_FALSE(other->lockDatabase());
    EXPECT_EQ(GetLastError(), ERROR_SERVICE_DATABASE_LOCKED);
    ServiceLockStatus status;
    ASSERT_TRUE(other->queryLockStatus(status));
    EXPECT_TRUE(status.isLocked);
    // The owner is reported as the computer name, a backslash, then User.
    EXPECT_EQ(status.lockOwner, machine().computerName() + "\\User");
    EXPECT_FALSE(other->unlockDatabase());
    EXPECT_EQ(GetLastError(), ERROR_INVALID_SERVICE_LOCK);
    ASSERT_TRUE(scm->unlockDatabase());
    ASSERT_TRUE(other->queryLockStatus(status));
    EXPECT_FALSE(status.isLocked);
}

// Runs without elevation: asking for all manager rights is refused, and a remote computer name is
// unavailable.
TEST(ServiceManagerRights, StandardUserMayLookButNotChange) {
    test_support::TestMachine test; // not elevated
    EXPECT_FALSE(ServiceControlManager::open(test.machine(), "", SC_MANAGER_ALL_ACCESS));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_FALSE(ServiceControlManager::open(test.machine(), "\\\\OTHER-PC", SC_MANAGER_CONNECT));
    EXPECT_EQ(GetLastError(), RPC_S_SERVER_UNAVAILABLE);
    // The machine's own name with a leading double backslash is accepted as the local manager.
    auto scm = ServiceControlManager::open(test.machine(), "\\\\" + test.machine().computerName(),
                                           SC_MANAGER_CONNECT | SC_MANAGER_ENUMERATE_SERVICE);
    ASSERT_TRUE(scm);
    // The rights are checked when the service is opened. A handle opened with read rights then
    // fails on each call that needs more.
    EXPECT_FALSE(scm->openService("W32Time", SERVICE_START));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    auto service = scm->openService("W32Time", GENERIC_READ);
    ASSERT_TRUE(service);
    ServiceStatus status;
    EXPECT_TRUE(service->queryServiceStatus(status));
    EXPECT_FALSE(service->startService());
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_FALSE(service->deleteService());
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
}

// Only keys with a Type that the manager takes as a service type count as services. Neither a key
// with only a subkey, nor one with the Type that changeServiceConfig refuses above, can be opened.
TEST(ServiceManagerRights, KeysWithoutAServiceTypeAreNoServices) {
    test_support::TestMachine test{MachineOptions{.elevated = true}};
    // Writing a value under Tcpip\Parameters creates Tcpip as a key that has no values of its own.
    test.setString(HKEY_LOCAL_MACHINE, kServices + "\\Tcpip\\Parameters", "Domain", "");
    test.setDword(HKEY_LOCAL_MACHINE, kServices + "\\Odd", "Type", 0x40);
    auto scm = ServiceControlManager::open(test.machine(), "", SC_MANAGER_ALL_ACCESS);
    for (const char* name : {"Tcpip", "Odd", "WinSock2"}) {
        EXPECT_FALSE(scm->openService(name, SERVICE_QUERY_STATUS)) << name;
        EXPECT_EQ(GetLastError(), ERROR_SERVICE_DOES_NOT_EXIST) << name;
    }
}

} // namespace
