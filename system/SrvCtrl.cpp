/*
 * Wraps the service control manager behind a connection handle (FSCHandle) and at most one open
 * service handle (FService), both owned by TSrvCtrl. Connect opens the manager and then reopens
 * the service named by FKeyName, and Disconnect always closes the service before the manager, so a
 * service handle never outlives its connection. Configuration and status accessors query the
 * manager on every call, and controls optionally poll the status through WaitForState until the
 * target state is reached. Each manager failure is turned into ESrvCtrlException via GetLastError,
 * so RaiseLastError must run straight after the failing call.
 */
#include "system/SrvCtrl.h"

#include "common/Text.h"
#include "platform/errors/WinError.h"
#include "platform/machine/MessagePump.h"
#include "platform/machine/RegistryPaths.h"
#include "platform/registry/RegValueData.h"
#include "system/WinSvcEx.h"

#include <algorithm>
#include <chrono>
#include <thread>

using namespace platform;

namespace {

// Display name and description limits are counted in code points through LeftChars; the group list
// limit is counted in raw bytes.
constexpr const char* kNotSupported = "That function is not supported on this operating system!";
constexpr std::size_t kMaxDisplayName = 256;
constexpr std::size_t kMaxDescription = 1024;
constexpr uint32_t kMaxGroupListBytes = 1024;

// The first `count` characters (code points) of a UTF-8 text.
std::string LeftChars(const std::string& text, std::size_t count) {
    // DecodeUtf8 advances pos past one code point per step, so a multi-byte character is never
    // split: "héllo" with count 2 ends at byte 3 and gives "hé". A count beyond the text stops at
    // its end.
    std::size_t pos = 0;
    for (std::size_t n = 0; n < count && pos < text.size(); ++n)
        DecodeUtf8(text, pos);
    return text.substr(0, pos);
}

// rfAll falls through the switch into the joined form, e.g. "svc=My Service".
std::string FormatEntry(const EnumServiceStatus& service, TReturnFormat format) {
    switch (format) {
    case rfKeyNames:
        return service.serviceName;
    case rfDisplayNames:
        return service.displayName;
    case rfAll:
        break;
    }
    return service.serviceName + "=" + service.displayName;
}

// lssAll, and any value outside the enum, asks for services in every state.
uint32_t StateFilter(TListServiceState state) {
    switch (state) {
    case lssActive:
        return SERVICE_ACTIVE;
    case lssInactive:
        return SERVICE_INACTIVE;
    case lssAll:
        break;
    }
    return SERVICE_STATE_ALL;
}

} // namespace

// --- ESrvCtrlException

ESrvCtrlException::ESrvCtrlException(uint32_t errorCode)
    : ETralvineException(SysErrorMessage(errorCode)), FErrorCode(errorCode) {}

ESrvCtrlException::ESrvCtrlException(const std::string& message)
    : ETralvineException(message), FErrorCode(0) {}

// --- Rights

TSrvAccessTypes AllSrvAccessTypes() {
    // Builds the set from all nine enum values, which gives the default rights of a new TSrvCtrl.
    return {satGetConfig, satChangeConfig,  satGetStatus,   satEnumDependents, satStart,
            satStop,      satPauseContinue, satInterrogate, satUserDefCtrl};
}

// The table is indexed by the enum value, so its order must match TSrvAccessType's declaration:
// satGetConfig (0) maps to SERVICE_QUERY_CONFIG and satUserDefCtrl (8) to
// SERVICE_USER_DEFINED_CONTROL. An empty set gives a mask of 0.
uint32_t SrvAccessMask(const TSrvAccessTypes& access) {
    static constexpr uint32_t rights[] = {
        SERVICE_QUERY_CONFIG,         SERVICE_CHANGE_CONFIG, SERVICE_QUERY_STATUS,
        SERVICE_ENUMERATE_DEPENDENTS, SERVICE_START,         SERVICE_STOP,
        SERVICE_PAUSE_CONTINUE,       SERVICE_INTERROGATE,   SERVICE_USER_DEFINED_CONTROL};
    uint32_t mask = 0;
    for (TSrvAccessType type : access)
        mask |= rights[type];
    return mask;
}

// --- Life and connection

TSrvCtrl::TSrvCtrl(platform::Machine& machine)
    : FMachineRef(machine), FAccess(AllSrvAccessTypes()) {}

// Releases a held lock before closing the connection; only ESrvCtrlException is swallowed here, so
// a failed unlock cannot escape the destructor.
TSrvCtrl::~TSrvCtrl() {
    try {
        if (FLockHandle)
            Unlock();
        Disconnect();
    } catch (const ESrvCtrlException&) {
    }
}

void TSrvCtrl::RaiseLastError() {
    throw ESrvCtrlException(GetLastError());
}

// An empty FMachine stands for the local machine.
std::string TSrvCtrl::Machine() const {
    return FMachine.empty() ? "localhost" : FMachine;
}

// The comparison is case-sensitive, but storing is not: with no machine set, "LOCALHOST" still
// deactivates the connection and then stores the empty name. The connection is not reopened
// afterwards.
void TSrvCtrl::SetMachine(const std::string& value) {
    if (value == Machine())
        return;
    SetActive(false);
    FMachine = SameTextAscii(value, "localhost") ? "" : value;
}

// Reconnecting makes Connect reopen the current service with the new rights mask.
void TSrvCtrl::SetAccess(const TSrvAccessTypes& value) {
    FAccess = value;
    if (Active()) {
        Disconnect();
        Connect();
    }
}

// SetActive(true) on an active connection reconnects and fires every disconnect and connect event
// again.
void TSrvCtrl::SetActive(bool value) {
    Disconnect();
    if (value)
        Connect();
}

// Reopening the remembered KeyName after connecting lets a name set while disconnected take effect
// now. If that open fails, the exception propagates while the manager connection stays active.
void TSrvCtrl::Connect() {
    if (Active())
        Disconnect();
    if (BeforeConnect)
        BeforeConnect(*this);
    FSCHandle = ServiceControlManager::open(FMachineRef, FMachine, SC_MANAGER_ALL_ACCESS);
    if (!FSCHandle)
        RaiseLastError();
    if (AfterConnect)
        AfterConnect(*this);
    if (!FKeyName.empty())
        SetKeyName(FKeyName);
}

// CloseService runs even when not connected, so an open service is closed before the manager
// handle is reset.
void TSrvCtrl::Disconnect() {
    CloseService();
    if (!Active())
        return;
    if (BeforeDisconnect)
        BeforeDisconnect(*this);
    FLockHandle = false; // the manager releases a lock with the connection that holds it
    FSCHandle.reset();
    if (AfterDisconnect)
        AfterDisconnect(*this);
}

void TSrvCtrl::CloseService() {
    if (!FService)
        return;
    if (BeforeClose)
        BeforeClose(*this);
    FService.reset();
    if (AfterClose)
        AfterClose(*this);
}

// The old service is closed before the new name is tried, so a failed open leaves the previous
// name in KeyName but no service open.
void TSrvCtrl::SetKeyName(const std::string& value) {
    CloseService();
    const std::string previous = FKeyName;
    FKeyName = value;
    if (Active() && !FKeyName.empty()) {
        if (BeforeOpen)
            BeforeOpen(*this);
        FService = FSCHandle->openService(FKeyName, SrvAccessMask(FAccess));
        if (!FService) {
            // The error code is read before the name is restored, so no later step can overwrite
            // it.
            const uint32_t error = GetLastError();
            FKeyName = previous;
            throw ESrvCtrlException(error);
        }
        if (AfterOpen)
            AfterOpen(*this);
    }
}

// Every service-level accessor starts with CheckHandle(true, true); manager-level calls use false.
bool TSrvCtrl::CheckHandle(bool ServiceLevel, bool Raise) {
    const bool present = ServiceLevel ? FService != nullptr : FSCHandle != nullptr;
    if (!present && Raise)
        throw ESrvCtrlException(ServiceLevel ? "No service opened!"
                                             : "Not connected to Service Manager!");
    return present;
}

// --- Configuration

void TSrvCtrl::GetConfig(ServiceConfig& Config) {
    CheckHandle(true, true);
    if (!FService->queryServiceConfig(Config))
        RaiseLastError();
}

void TSrvCtrl::ChangeConfig(const ServiceConfigChange& change) {
    CheckHandle(true, true);
    if (!FService->changeServiceConfig(change))
        RaiseLastError();
}

// Each getter from here on queries the whole configuration afresh, so reading three properties
// costs three manager calls.
TSrvStartType TSrvCtrl::GetStartType() {
    ServiceConfig config;
    GetConfig(config);
    // Windows numbers start types 0 to 4 (boot, system, auto, demand, disabled) in the same order
    // as TSrvStartType, so the value is cast directly.
    return static_cast<TSrvStartType>(config.startType);
}

void TSrvCtrl::SetStartType(TSrvStartType value) {
    // Each setter fills only the one field it changes in the ServiceConfigChange.
    ServiceConfigChange change;
    change.startType = static_cast<uint32_t>(value);
    ChangeConfig(change);
}

uint32_t TSrvCtrl::ServiceType() {
    ServiceConfig config;
    GetConfig(config);
    return config.serviceType;
}

void TSrvCtrl::SetServiceType(uint32_t value) {
    ServiceConfigChange change;
    change.serviceType = value;
    ChangeConfig(change);
}

TSrvErrorCtrl TSrvCtrl::ErrorControl() {
    ServiceConfig config;
    GetConfig(config);
    // The Windows error-control values 0 to 3 line up with secIgnore through secCritical.
    return static_cast<TSrvErrorCtrl>(config.errorControl);
}

void TSrvCtrl::SetErrorControl(TSrvErrorCtrl value) {
    ServiceConfigChange change;
    change.errorControl = static_cast<uint32_t>(value);
    ChangeConfig(change);
}

std::string TSrvCtrl::BinaryPathName() {
    ServiceConfig config;
    GetConfig(config);
    return config.binaryPathName;
}

void TSrvCtrl::SetBinaryPathName(const std::string& value) {
    ServiceConfigChange change;
    change.binaryPathName = value;
    ChangeConfig(change);
}

std::string TSrvCtrl::LoadOrderGroup() {
    ServiceConfig config;
    GetConfig(config);
    return config.loadOrderGroup;
}

void TSrvCtrl::SetLoadOrderGroup(const std::string& value) {
    ServiceConfigChange change;
    change.loadOrderGroup = value;
    ChangeConfig(change);
}

uint32_t TSrvCtrl::TagId() {
    ServiceConfig config;
    GetConfig(config);
    return config.tagId;
}

std::string TSrvCtrl::ServiceStartName() {
    ServiceConfig config;
    GetConfig(config);
    return config.serviceStartName;
}

void TSrvCtrl::SetupStartAccount(const std::string& AccountName, const std::string&) {
    // The machine keeps no passwords: the account is all a service's start needs here.
    ServiceConfigChange change;
    change.serviceStartName = AccountName;
    ChangeConfig(change);
}

std::string TSrvCtrl::DisplayName() {
    ServiceConfig config;
    GetConfig(config);
    return config.displayName;
}

void TSrvCtrl::SetDisplayName(const std::string& value) {
    ServiceConfigChange change;
    // Longer names are cut to their first 256 code points, not rejected.
    change.displayName = LeftChars(value, kMaxDisplayName);
    ChangeConfig(change);
}

const TStringList& TSrvCtrl::Dependencies() {
    ServiceConfig config;
    GetConfig(config);
    // The cached list is rebuilt on every call, and a name the manager reports twice is kept once.
    FDependencies.Clear();
    for (const std::string& name : config.dependencies)
        if (FDependencies.IndexOf(name) < 0)
            FDependencies.Add(name);
    return FDependencies;
}

void TSrvCtrl::SetDependencies(const TStringList& value) {
    // Empty and repeated names are skipped. Every non-group name is probed with a status-only
    // handle that is freed at the end of its iteration, and a missing service aborts before any
    // change is written.
    CheckHandle(true, true);
    std::vector<std::string> names;
    for (const auto& item : value) {
        const std::string& name = item.text;
        if (name.empty() || std::find(names.begin(), names.end(), name) != names.end())
            continue;
        if (!IsGroupName(name)) {
            std::unique_ptr<ServiceHandle> probe =
                FSCHandle->openService(name, SERVICE_QUERY_STATUS);
            if (!probe)
                throw ESrvCtrlException("The service with the internal keyname \"" + name +
                                        "\" doesn't exists!");
        }
        names.push_back(name);
    }
    ServiceConfigChange change;
    change.dependencies = names;
    ChangeConfig(change);
}

bool TSrvCtrl::ExtendedInfos() const {
    return ExtendedServiceConfigAvailable(FMachineRef);
}

std::string TSrvCtrl::Description() {
    CheckHandle(true, true);
    // Both description accessors need the extended configuration functions and raise the
    // kNotSupported text otherwise.
    if (!ExtendedInfos())
        throw ESrvCtrlException(std::string(kNotSupported));
    std::string description;
    if (!FService->queryDescription(description))
        RaiseLastError();
    // The description read back is also cut to 1024 code points.
    return LeftChars(description, kMaxDescription);
}

void TSrvCtrl::SetDescription(const std::string& value) {
    CheckHandle(true, true);
    if (!ExtendedInfos())
        throw ESrvCtrlException(std::string(kNotSupported));
    if (!FService->changeDescription(LeftChars(value, kMaxDescription)))
        RaiseLastError();
}

// --- Status

void TSrvCtrl::GetStatus(ServiceStatus& Status) {
    CheckHandle(true, true);
    if (!FService->queryServiceStatus(Status))
        RaiseLastError();
}

TSrvRunState TSrvCtrl::GetRunState() {
    ServiceStatus status;
    GetStatus(status);
    // Windows service states run from SERVICE_STOPPED (1) to SERVICE_PAUSED (7) in TSrvRunState's
    // order, so subtracting one maps them: SERVICE_RUNNING (4) becomes 3, srtRunning.
    return static_cast<TSrvRunState>(status.currentState - 1);
}

bool TSrvCtrl::InRunState(TSrvRunState RunState) {
    return GetRunState() == RunState;
}

uint32_t TSrvCtrl::ControlsAccepted() {
    ServiceStatus status;
    GetStatus(status);
    return status.controlsAccepted;
}

bool TSrvCtrl::AcceptControl(uint32_t Code) {
    // Every bit of Code must be accepted; a Code of 0 is always true.
    return (ControlsAccepted() & Code) == Code;
}

uint32_t TSrvCtrl::Win32ExitCode() {
    ServiceStatus status;
    GetStatus(status);
    return status.win32ExitCode;
}

uint32_t TSrvCtrl::ServiceSpecificExitCode() {
    ServiceStatus status;
    GetStatus(status);
    return status.serviceSpecificExitCode;
}

// --- Controls

void TSrvCtrl::Start(const std::vector<std::string>&) {
    CheckHandle(true, true);
    if (BeforeStateChange)
        BeforeStateChange(*this);
    // The start arguments are not passed on. With VerifyAction set, this waits until the service
    // reports SERVICE_RUNNING.
    if (!FService->startService())
        RaiseLastError();
    WaitForState(SERVICE_RUNNING);
    if (AfterStateChange)
        AfterStateChange(*this);
}

void TSrvCtrl::SendControl(uint32_t code) {
    CheckHandle(true, true);
    uint32_t target = 0;
    // Each control is mapped to the state that shows it has finished. Interrogate has no target
    // and is not waited for; any other code returns at once, without events or a call to the
    // manager.
    switch (code) {
    case SERVICE_CONTROL_STOP:
        target = SERVICE_STOPPED;
        break;
    case SERVICE_CONTROL_PAUSE:
        target = SERVICE_PAUSED;
        break;
    case SERVICE_CONTROL_CONTINUE:
    case SERVICE_CONTROL_PARAMCHANGE:
        // A parameter change leaves a running service running, so the wait normally ends at the
        // first status check.
        target = SERVICE_RUNNING;
        break;
    case SERVICE_CONTROL_INTERROGATE:
        break;
    default:
        return;
    }
    if (BeforeStateChange)
        BeforeStateChange(*this);
    ServiceStatus status;
    if (!FService->controlService(code, status))
        RaiseLastError();
    if (target != 0)
        WaitForState(target);
    if (AfterStateChange)
        AfterStateChange(*this);
}

void TSrvCtrl::Stop() {
    SendControl(SERVICE_CONTROL_STOP);
}

void TSrvCtrl::Pause() {
    SendControl(SERVICE_CONTROL_PAUSE);
}

void TSrvCtrl::Continue() {
    SendControl(SERVICE_CONTROL_CONTINUE);
}

void TSrvCtrl::Interrogate() {
    SendControl(SERVICE_CONTROL_INTERROGATE);
}

void TSrvCtrl::RereadParams() {
    CheckHandle(true, true);
    if (!ExtendedInfos())
        throw ESrvCtrlException(std::string(kNotSupported));
    SendControl(SERVICE_CONTROL_PARAMCHANGE);
}

void TSrvCtrl::WaitForState(uint32_t target) {
    // Without VerifyAction every control returns as soon as the manager accepts it.
    if (!FVerifyControl)
        return;
    using Clock = std::chrono::steady_clock;
    ServiceStatus status;
    GetStatus(status);
    if (status.currentState == target)
        return;
    uint32_t checkPoint = status.checkPoint;
    bool waitFor = true;
    // OnProgress is called once with the starting check point before polling begins, so a handler
    // can cancel the wait straight away.
    if (OnProgress)
        OnProgress(*this, checkPoint, waitFor);
    if (!waitFor)
        return;
    processMessages();
    Clock::time_point since = Clock::now();
    for (;;) {
        GetStatus(status);
        if (status.currentState == target)
            return;
        processMessages();
        if (OnProgress)
            OnProgress(*this, status.checkPoint, waitFor);
        if (!waitFor)
            return;
        // The limit is the larger of TimeOut and the service's current wait hint, recomputed on
        // every poll. With TimeOut 60000 and hint 2000 it is 60 s, and if after 60 s the check
        // point is still where the window began, the wait fails.
        const auto limit = std::chrono::milliseconds(std::max(FTimeOut, status.waitHint));
        if (Clock::now() - since > limit) {
            if (status.checkPoint == checkPoint)
                throw ESrvCtrlException(std::string("Error while changing service state!"));
            checkPoint = status.checkPoint; // the service makes progress: give it another while
            since = Clock::now();
        }
        // Polls every 50 ms; processMessages between polls keeps the caller's message queue served
        // during long waits.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

void TSrvCtrl::Delete(bool Close) {
    CheckHandle(true, true);
    // Deletion needs the DELETE right, which is none of the nine of Access: a handle of its own.
    const std::unique_ptr<ServiceHandle> service = FSCHandle->openService(FKeyName, DELETE);
    // If the open fails, the error raised is the open's own. The object's own service handle stays
    // open unless Close is given.
    if (!service || !service->deleteService())
        RaiseLastError();
    if (Close) {
        CloseService();
        FKeyName.clear();
    }
}

// --- The manager

void TSrvCtrl::Lock() {
    CheckHandle(false, true);
    // FLockHandle only tracks a lock taken through this object; a lock held by another process is
    // seen through IsLocked.
    if (FLockHandle)
        throw ESrvCtrlException(std::string("The database is already locked!"));
    if (!FSCHandle->lockDatabase())
        RaiseLastError();
    FLockHandle = true;
}

void TSrvCtrl::Unlock() {
    CheckHandle(false, true);
    if (!FLockHandle)
        throw ESrvCtrlException(std::string("The database is not locked!"));
    // The flag is cleared before the call, so a failed unlock still leaves this object treating
    // the database as unlocked.
    FLockHandle = false;
    if (!FSCHandle->unlockDatabase())
        RaiseLastError();
}

bool TSrvCtrl::IsLocked() {
    CheckHandle(false, true);
    ServiceLockStatus status;
    // Each of IsLocked, LockOwner and LockDuration queries the lock status on its own, so their
    // answers can come from different moments.
    if (!FSCHandle->queryLockStatus(status))
        RaiseLastError();
    return status.isLocked;
}

std::string TSrvCtrl::LockOwner() {
    CheckHandle(false, true);
    ServiceLockStatus status;
    if (!FSCHandle->queryLockStatus(status))
        RaiseLastError();
    return status.lockOwner;
}

uint32_t TSrvCtrl::LockDuration() {
    CheckHandle(false, true);
    ServiceLockStatus status;
    if (!FSCHandle->queryLockStatus(status))
        RaiseLastError();
    return status.lockDuration;
}

void TSrvCtrl::ListServices(TStringList& Services, TListServiceType ServiceType,
                            TListServiceState ServiceState, bool WithInterActive,
                            TReturnFormat ReturnFormat) {
    CheckHandle(false, true);
    // lstAll, and any other value, asks for both Win32 services and drivers.
    const uint32_t types = ServiceType == lstWin32    ? SERVICE_WIN32
                           : ServiceType == lstDriver ? SERVICE_DRIVER
                                                      : SERVICE_WIN32 | SERVICE_DRIVER;
    std::vector<EnumServiceStatus> found;
    if (!FSCHandle->enumServicesStatus(types, StateFilter(ServiceState), found))
        RaiseLastError();
    // The caller's list is cleared only after the enumeration succeeds, so on failure it keeps its
    // old entries.
    Services.Clear();
    for (const EnumServiceStatus& service : found)
        if (WithInterActive || !(service.status.serviceType & SERVICE_INTERACTIVE_PROCESS))
            Services.Add(FormatEntry(service, ReturnFormat));
}

void TSrvCtrl::ListDependOnServices(TStringList& Services, TListServiceState ServiceState,
                                    TReturnFormat ReturnFormat) {
    CheckHandle(true, true);
    std::vector<EnumServiceStatus> found;
    if (!FService->enumDependentServices(StateFilter(ServiceState), found))
        RaiseLastError();
    Services.Clear();
    for (const EnumServiceStatus& service : found)
        Services.Add(FormatEntry(service, ReturnFormat));
}

std::string TSrvCtrl::KeyNameToDisplayName(const std::string& AKeyName) {
    CheckHandle(false, true);
    std::string displayName;
    if (!FSCHandle->getServiceDisplayName(AKeyName, displayName))
        RaiseLastError();
    return displayName;
}

std::string TSrvCtrl::DisplayNameToKeyName(const std::string& ADisplayName) {
    CheckHandle(false, true);
    std::string keyName;
    if (!FSCHandle->getServiceKeyName(ADisplayName, keyName))
        RaiseLastError();
    return keyName;
}

void TSrvCtrl::OpenServiceByDisp(const std::string& ADisplayName) {
    // A display name that cannot be translated raises before SetKeyName runs, so the current
    // service stays open.
    SetKeyName(DisplayNameToKeyName(ADisplayName));
}

bool TSrvCtrl::IsGroupName(const std::string& AName) {
    // SC_GROUP_IDENTIFIER is the '+' prefix that marks a load-order group in a dependency list.
    return !AName.empty() && AName.front() == SC_GROUP_IDENTIFIER;
}

const TStringList& TSrvCtrl::LoadOrderGroups() {
    // The cached list is cleared first, so a failed open leaves it empty.
    FLoadOrderGroups.Clear();
    RegKey key;
    if (FMachineRef.registry().openKey(HKEY_LOCAL_MACHINE, regpath::kServiceGroupOrder, KEY_READ,
                                       key) != ERROR_SUCCESS)
        throw ESrvCtrlException(std::string(
            "Can't open Registry key \"\\SYSTEM\\CurrentControlSet\\Control\\ServiceGroupOrder\"\n"
            " to read load order groups!"));
    // Read as raw bytes whatever the value's type (Windows keeps a REG_MULTI_SZ there).
    uint32_t type = 0;
    std::string data;
    if (key.queryValue("List", type, data) == ERROR_SUCCESS) {
        // Bytes past 1024 are dropped before the multi-string is parsed. A missing "List" value
        // gives an empty list rather than an error.
        data.resize(std::min<std::size_t>(data.size(), kMaxGroupListBytes));
        for (const std::string& group : ReadMultiSzData(data))
            if (FLoadOrderGroups.IndexOf(group) < 0)
                FLoadOrderGroups.Add(group);
    }
    return FLoadOrderGroups;
}
