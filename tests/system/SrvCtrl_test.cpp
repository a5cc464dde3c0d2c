// TSrvCtrl on fresh machines: connection and the key name rules, configuration properties,
// controls with and without waiting, dependencies, descriptions on systems with and without the
// extended functions, listings, name conversions, the lock and the load-order groups.
#include "platform/errors/WinError.h"
#include "system/SrvCtrl.h"
#include "tests/support/TestMachine.h"

#include <gtest/gtest.h>

namespace {

using platform::MachineOptions;

// What an ESrvCtrlException raised by `action` carries: its code and text.
template <class Action> std::pair<uint32_t, std::string> Raised(Action action) {
    // Runs action and returns the code and message of the ESrvCtrlException it throws. 0xFFFFFFFF
    // with "nothing raised" marks that nothing was thrown, and an exception of any other type
    // escapes and fails the test.
    try {
        action();
    } catch (const ESrvCtrlException& e) {
        return {e.ErrorCode(), e.what()};
    }
    return {0xFFFFFFFF, "nothing raised"};
}

class SrvCtrl : public ::testing::Test {
protected:
    // As the engine sets it up.
    void SetUp() override {
        // Runs before each test: all access rights, not connected, the local machine, no waiting
        // on state changes.
        ctrl.SetAccess(AllSrvAccessTypes());
        ctrl.SetActive(false);
        ctrl.SetMachine("localhost");
        ctrl.SetVerifyAction(false);
    }
    // Declared before ctrl because members are initialised in declaration order, and ctrl is built
    // from this machine. The elevated option is what lets the tests connect.
    test_support::TestMachine test{MachineOptions{.elevated = true}};
    TSrvCtrl ctrl{test.machine()};
};

TEST_F(SrvCtrl, KeyNameOpensTheServiceAndKeepsThePreviousNameOnFailure) {
    EXPECT_EQ(ctrl.Machine(), "localhost");
    // Without an open service or a connection the errors carry code 0 and a fixed text, not a
    // service-manager error code.
    EXPECT_EQ(Raised([&] { ctrl.GetStartType(); }),
              std::make_pair(0u, std::string("No service opened!")));
    EXPECT_EQ(Raised([&] { ctrl.IsLocked(); }),
              std::make_pair(0u, std::string("Not connected to Service Manager!")));

    std::vector<std::string> events;
    ctrl.AfterConnect = [&](TSrvCtrl&) { events.push_back("connect"); };
    ctrl.BeforeOpen = [&](TSrvCtrl& c) { events.push_back("open " + c.KeyName()); };
    ctrl.AfterClose = [&](TSrvCtrl&) { events.push_back("close"); };
    ctrl.AfterDisconnect = [&](TSrvCtrl&) { events.push_back("disconnect"); };
    // Connecting fires AfterConnect and then opens the remembered name. A later SetKeyName closes
    // the open service first. When the new name fails, KeyName goes back to "W32Time", but no
    // reopen and no further close event follow, so disconnecting adds only "disconnect".
    ctrl.SetKeyName("W32Time"); // not connected: only remembered
    ctrl.SetActive(true);
    EXPECT_EQ(ctrl.GetStartType(), sstDemand);
    EXPECT_EQ(Raised([&] { ctrl.SetKeyName("NoSuchService"); }),
              std::make_pair(uint32_t(platform::ERROR_SERVICE_DOES_NOT_EXIST),
                             std::string("The specified service does not exist as an installed "
                                         "service.")));
    EXPECT_EQ(ctrl.KeyName(), "W32Time");
    ctrl.SetActive(false);
    EXPECT_EQ(events, (std::vector<std::string>{"connect", "open W32Time", "close",
                                                "open NoSuchService", "disconnect"}));
}

TEST_F(SrvCtrl, StandardUserCannotConnect) {
    // Built without the elevated option, so connecting fails with ERROR_ACCESS_DENIED and Active
    // stays false.
    test_support::TestMachine standard;
    TSrvCtrl user(standard.machine());
    EXPECT_EQ(Raised([&] { user.SetActive(true); }).first, uint32_t(platform::ERROR_ACCESS_DENIED));
    EXPECT_FALSE(user.Active());
}

TEST_F(SrvCtrl, StartTypeStartAndStopAsTheServiceActionsUseThem) {
    ctrl.SetKeyName("RemoteRegistry");
    ctrl.SetActive(true);
    // RemoteRegistry starts out disabled, so Start fails until the start type is changed. After
    // Stop, a second Stop fails with ERROR_SERVICE_NOT_ACTIVE.
    EXPECT_EQ(ctrl.StartType(), sstDisabled);
    EXPECT_EQ(Raised([&] { ctrl.Start(); }).first, uint32_t(platform::ERROR_SERVICE_DISABLED));
    ctrl.SetStartType(sstAuto);
    ctrl.Start();
    EXPECT_TRUE(ctrl.InRunState(srtRunning));
    EXPECT_TRUE(ctrl.AcceptControl(platform::SERVICE_ACCEPT_STOP |
                                   platform::SERVICE_ACCEPT_PAUSE_CONTINUE));
    ctrl.Pause();
    EXPECT_EQ(ctrl.GetRunState(), srtPaused);
    ctrl.Continue();
    ctrl.Interrogate();
    ctrl.RereadParams();
    ctrl.Stop();
    EXPECT_EQ(ctrl.GetRunState(), srtStopped);
    EXPECT_EQ(ctrl.Win32ExitCode(), 0u);
    EXPECT_EQ(Raised([&] { ctrl.Stop(); }).first, uint32_t(platform::ERROR_SERVICE_NOT_ACTIVE));
}

TEST_F(SrvCtrl, VerifyActionWaitsAndReportsProgress) {
    ctrl.SetKeyName("W32Time");
    ctrl.SetActive(true);
    // With VerifyAction on, Start and Stop each fire BeforeStateChange and AfterStateChange once,
    // four calls in all. The state seen after each change is running or stopped.
    ctrl.SetVerifyAction(true);
    int changes = 0;
    ctrl.BeforeStateChange = [&](TSrvCtrl&) { ++changes; };
    ctrl.AfterStateChange = [&](TSrvCtrl& c) {
        ++changes;
        EXPECT_TRUE(c.InRunState(srtRunning) || c.InRunState(srtStopped));
    };
    ctrl.Start();
    ctrl.Stop();
    EXPECT_EQ(changes, 4);
}

TEST_F(SrvCtrl, ConfigurationProperties) {
    ctrl.SetKeyName("Spooler");
    ctrl.SetActive(true);
    // These are the values configured for Spooler on the simulated machine. Dependencies come back
    // as a list whose lines each end in CRLF.
    EXPECT_EQ(ctrl.ServiceType(), 0x110u);
    EXPECT_EQ(ctrl.ErrorControl(), secNormal);
    EXPECT_EQ(ctrl.BinaryPathName(), "%SystemRoot%\\System32\\spoolsv.exe");
    EXPECT_EQ(ctrl.LoadOrderGroup(), "SpoolerGroup");
    EXPECT_EQ(ctrl.ServiceStartName(), "LocalSystem");
    EXPECT_EQ(ctrl.DisplayName(), "Print Spooler");
    EXPECT_EQ(ctrl.Dependencies().Text(), "RPCSS\r\nhttp\r\n");

    // Display names are cut to 256 characters.
    ctrl.SetDisplayName(std::string(300, 'x'));
    EXPECT_EQ(ctrl.DisplayName(), std::string(256, 'x'));
    ctrl.SetErrorControl(secSevere);
    ctrl.SetBinaryPathName("C:\\Spool\\spool.exe");
    ctrl.SetLoadOrderGroup("");
    // Account and password are set in one call, and only the account name can be read back.
    ctrl.SetupStartAccount(".\\User", "secret");
    EXPECT_EQ(ctrl.ErrorControl(), secSevere);
    EXPECT_EQ(ctrl.BinaryPathName(), "C:\\Spool\\spool.exe");
    EXPECT_EQ(ctrl.LoadOrderGroup(), "");
    EXPECT_EQ(ctrl.ServiceStartName(), ".\\User");

    // A repeated name is stored once, and "+NetworkProvider" is accepted as a group entry. Adding
    // "Missing", which is no installed service, makes the set fail with code 0 and a message
    // naming it. An empty list clears all dependencies.
    TStringList dependencies;
    dependencies.Add("RpcSs");
    dependencies.Add("+NetworkProvider");
    dependencies.Add("RpcSs");
    ctrl.SetDependencies(dependencies);
    EXPECT_EQ(ctrl.Dependencies().Text(), "RpcSs\r\n+NetworkProvider\r\n");
    dependencies.Add("Missing");
    EXPECT_EQ(Raised([&] { ctrl.SetDependencies(dependencies); }),
              std::make_pair(0u, std::string("The service with the internal keyname \"Missing\" "
                                             "doesn't exists!")));
    ctrl.SetDependencies(TStringList());
    EXPECT_EQ(ctrl.Dependencies().Count(), 0);

    // Descriptions are cut to 1024 characters on a system with the extended functions.
    EXPECT_TRUE(ctrl.ExtendedInfos());
    ctrl.SetDescription(std::string(1500, 'd'));
    EXPECT_EQ(ctrl.Description(), std::string(1024, 'd'));
}

TEST_F(SrvCtrl, DescriptionNeedsTheExtendedFunctions) {
    // On the NT 4 profile ExtendedInfos is false, and Description, SetDescription and RereadParams
    // all fail with the same code-0 message.
    test_support::TestMachine nt4{MachineOptions{.osProfile = "nt4", .elevated = true}};
    TSrvCtrl old(nt4.machine());
    old.SetKeyName("Spooler");
    old.SetActive(true);
    EXPECT_FALSE(old.ExtendedInfos());
    const auto notSupported =
        std::make_pair(0u, std::string("That function is not supported on this operating system!"));
    EXPECT_EQ(Raised([&] { old.Description(); }), notSupported);
    EXPECT_EQ(Raised([&] { old.SetDescription("x"); }), notSupported);
    EXPECT_EQ(Raised([&] { old.RereadParams(); }), notSupported);
}

TEST_F(SrvCtrl, ListingsAndNameConversions) {
    ctrl.SetActive(true);
    TStringList list;
    // Each call replaces the list's content, since every expected text holds only the latest
    // result. rfAll gives key=display pairs, rfKeyNames gives key names and rfDisplayNames gives
    // display names. With the boolean true the active Win32 listing has three entries, with it
    // false two.
    ctrl.ListServices(list, lstDriver, lssAll, true, rfAll);
    EXPECT_EQ(list.Text(), "Beep=Beep\r\n");
    ctrl.ListServices(list, lstWin32, lssActive, true, rfKeyNames);
    EXPECT_EQ(list.Text(), "RpcSs\r\nSpooler\r\nWSearch\r\n");
    ctrl.ListServices(list, lstWin32, lssActive, false, rfDisplayNames);
    EXPECT_EQ(list.Text(), "Remote Procedure Call (RPC)\r\nWindows Search\r\n");

    // The key-name lookup ignores case. An unknown display name fails with
    // ERROR_SERVICE_DOES_NOT_EXIST.
    EXPECT_EQ(ctrl.KeyNameToDisplayName("wsearch"), "Windows Search");
    EXPECT_EQ(ctrl.DisplayNameToKeyName("Print Spooler"), "Spooler");
    EXPECT_EQ(Raised([&] { ctrl.DisplayNameToKeyName("Nothing"); }).first,
              uint32_t(platform::ERROR_SERVICE_DOES_NOT_EXIST));
    // Opening by display name sets KeyName to the matching key. ListDependOnServices then lists
    // the five services that depend on RpcSs.
    ctrl.OpenServiceByDisp("Remote Procedure Call (RPC)");
    EXPECT_EQ(ctrl.KeyName(), "RpcSs");
    ctrl.ListDependOnServices(list, lssAll, rfKeyNames);
    EXPECT_EQ(list.Text(), "Fax\r\nRemoteRegistry\r\nSpooler\r\nWSearch\r\nwuauserv\r\n");
    // Only the leading "+" makes a group name.
    EXPECT_TRUE(TSrvCtrl::IsGroupName("+Base"));
    EXPECT_FALSE(TSrvCtrl::IsGroupName("Base"));
}

TEST_F(SrvCtrl, LockAndLoadOrderGroups) {
    ctrl.SetActive(true);
    EXPECT_FALSE(ctrl.IsLocked());
    // The owner is the computer name plus the user, and the duration of a lock just taken must be
    // at most 5. Locking twice, or unlocking twice, fails with a fixed message.
    ctrl.Lock();
    EXPECT_TRUE(ctrl.IsLocked());
    EXPECT_EQ(ctrl.LockOwner(), test.machine().computerName() + "\\User");
    EXPECT_LE(ctrl.LockDuration(), 5u);
    EXPECT_EQ(Raised([&] { ctrl.Lock(); }).second, "The database is already locked!");
    ctrl.Unlock();
    EXPECT_EQ(Raised([&] { ctrl.Unlock(); }).second, "The database is not locked!");

    EXPECT_EQ(ctrl.LoadOrderGroups().Text(),
              "System Reserved\r\nBoot Bus Extender\r\nSystem Bus Extender\r\nBase\r\n"
              "COM Infrastructure\r\nSpoolerGroup\r\nNetworkProvider\r\n");
    // Deleting the ServiceGroupOrder key makes LoadOrderGroups fail with a message naming that
    // key. The order expected above is not alphabetical.
    ASSERT_EQ(
        test.machine().registry().deleteTree(
            platform::HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Control\\ServiceGroupOrder"),
        0u);
    EXPECT_EQ(
        Raised([&] { ctrl.LoadOrderGroups(); }).second,
        "Can't open Registry key \"\\SYSTEM\\CurrentControlSet\\Control\\ServiceGroupOrder\"\n"
        " to read load order groups!");
}

TEST_F(SrvCtrl, DeleteWithClose) {
    ctrl.SetKeyName("W32Time");
    ctrl.SetActive(true);
    // Delete(true) also closes the service, which clears KeyName. The deleted service can then no
    // longer be opened by name.
    ctrl.Delete(true);
    EXPECT_EQ(ctrl.KeyName(), "");
    EXPECT_EQ(Raised([&] { ctrl.SetKeyName("W32Time"); }).first,
              uint32_t(platform::ERROR_SERVICE_DOES_NOT_EXIST));
}

} // namespace
