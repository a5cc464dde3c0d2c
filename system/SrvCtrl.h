#pragma once
// TSrvCtrl: drives the machine's service control manager for one service at a time. It
// connects to the manager (Active), opens the service named by KeyName with the rights of
// Access, reads and changes the service's configuration, sends it controls and, with
// VerifyAction, waits until a state change is complete. Every failure of the manager raises
// ESrvCtrlException with the Windows error code and the system's text; the class catches
// nothing itself.
//
// The engine owns one for the service actions; the rest of the class serves the front ends.
#include "common/Exceptions.h"
#include "common/StringList.h"
#include "platform/machine/Machine.h"
#include "platform/services/ServiceManager.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

class ESrvCtrlException : public ETralvineException {
public:
    // From a Windows error code, with the system's text for it.
    explicit ESrvCtrlException(uint32_t errorCode);
    // From a message; ErrorCode is 0.
    explicit ESrvCtrlException(const std::string& message);
    uint32_t ErrorCode() const { return FErrorCode; }

private:
    uint32_t FErrorCode;
};

enum TSrvAccessType {
    satGetConfig,
    satChangeConfig,
    satGetStatus,
    satEnumDependents,
    satStart,
    satStop,
    satPauseContinue,
    satInterrogate,
    satUserDefCtrl,
};
using TSrvAccessTypes = std::set<TSrvAccessType>;
// All nine rights.
TSrvAccessTypes AllSrvAccessTypes();
// The Windows rights of a set, OR-ed.
uint32_t SrvAccessMask(const TSrvAccessTypes& access);

enum TSrvStartType { sstBoot, sstSystem, sstAuto, sstDemand, sstDisabled };
enum TSrvRunState {
    srtStopped,
    srtStartPending,
    srtStopPending,
    srtRunning,
    srtContinuePending,
    srtPausePending,
    srtPaused,
};
enum TSrvErrorCtrl { secIgnore, secNormal, secSevere, secCritical };
enum TListServiceType { lstAll, lstWin32, lstDriver };
enum TListServiceState { lssAll, lssActive, lssInactive };
enum TReturnFormat { rfKeyNames, rfDisplayNames, rfAll };

class TSrvCtrl;
using TSrvNotifyEvent = std::function<void(TSrvCtrl& Sender)>;
// Progress: the service's check point. Clearing WaitFor ends the wait without error.
using TOnProgressEvent = std::function<void(TSrvCtrl& Sender, uint32_t Progress, bool& WaitFor)>;

class TSrvCtrl {
public:
    // Create(AOwner): disconnected, the local machine, all nine rights, a 60 s time-out,
    // VerifyAction off. `machine` is the sandboxed machine whose manager it drives.
    explicit TSrvCtrl(platform::Machine& machine = platform::Machine::current());
    ~TSrvCtrl();
    TSrvCtrl(const TSrvCtrl&) = delete;
    TSrvCtrl& operator=(const TSrvCtrl&) = delete;

    // --- Events.
    TSrvNotifyEvent BeforeConnect, AfterConnect, BeforeDisconnect, AfterDisconnect;
    TSrvNotifyEvent BeforeOpen, AfterOpen, BeforeClose, AfterClose;
    TSrvNotifyEvent BeforeStateChange, AfterStateChange;
    TOnProgressEvent OnProgress;

    // --- Connection.
    // "localhost" when no other machine is named. Setting another value deactivates first;
    // "localhost" is kept as the empty name.
    std::string Machine() const;
    void SetMachine(const std::string& value);
    const TSrvAccessTypes& Access() const { return FAccess; }
    void SetAccess(const TSrvAccessTypes& value); // reconnects when connected
    const std::string& KeyName() const { return FKeyName; }
    // Closes an open service, then opens the new one when connected; on failure the previous
    // name is kept and the error raised.
    void SetKeyName(const std::string& value);
    bool Active() const { return FSCHandle != nullptr; }
    void SetActive(bool value); // always disconnects first
    uint32_t TimeOut() const { return FTimeOut; }
    void SetTimeOut(uint32_t value) { FTimeOut = value; }
    bool VerifyAction() const { return FVerifyControl; }
    void SetVerifyAction(bool value) { FVerifyControl = value; }
    void Connect();
    void Disconnect();

    // --- Configuration of the open service.
    void GetConfig(platform::ServiceConfig& Config);
    TSrvStartType GetStartType();
    TSrvStartType StartType() { return GetStartType(); }
    void SetStartType(TSrvStartType value);
    uint32_t ServiceType();
    void SetServiceType(uint32_t value);
    TSrvErrorCtrl ErrorControl();
    void SetErrorControl(TSrvErrorCtrl value);
    std::string BinaryPathName();
    void SetBinaryPathName(const std::string& value);
    std::string LoadOrderGroup();
    void SetLoadOrderGroup(const std::string& value);
    uint32_t TagId();
    std::string ServiceStartName();
    void SetupStartAccount(const std::string& AccountName, const std::string& Password);
    std::string DisplayName();
    void SetDisplayName(const std::string& value); // at most 256 characters are written
    // Services and groups ("+name") the service depends on, without duplicates.
    const TStringList& Dependencies();
    // Every name that is not a group must be an installed service.
    void SetDependencies(const TStringList& value);
    // Through the extended configuration functions, at most 1024 characters.
    std::string Description();
    void SetDescription(const std::string& value);
    bool ExtendedInfos() const;

    // --- Status of the open service.
    void GetStatus(platform::ServiceStatus& Status);
    TSrvRunState GetRunState();
    bool InRunState(TSrvRunState RunState);
    uint32_t ControlsAccepted();
    bool AcceptControl(uint32_t Code); // every bit of Code accepted
    uint32_t Win32ExitCode();
    uint32_t ServiceSpecificExitCode();

    // --- Controls of the open service.
    void Start(const std::vector<std::string>& Args = {});
    void Stop();
    void Pause();
    void Continue();
    void Interrogate();
    void RereadParams();
    // Marks the service for deletion; with Close the service is closed as well.
    void Delete(bool Close);

    // --- The manager.
    void Lock();
    void Unlock();
    bool IsLocked();
    std::string LockOwner();
    uint32_t LockDuration();
    // Entries: key names, display names, or "key name=display name". Without WithInterActive
    // services that may interact with the desktop are left out.
    void ListServices(TStringList& Services, TListServiceType ServiceType,
                      TListServiceState ServiceState, bool WithInterActive,
                      TReturnFormat ReturnFormat);
    void ListDependOnServices(TStringList& Services, TListServiceState ServiceState,
                              TReturnFormat ReturnFormat);
    std::string KeyNameToDisplayName(const std::string& AKeyName);
    std::string DisplayNameToKeyName(const std::string& ADisplayName);
    void OpenServiceByDisp(const std::string& ADisplayName);
    static bool IsGroupName(const std::string& AName);
    // The load-order groups from ServiceGroupOrder\List.
    const TStringList& LoadOrderGroups();

    // True when the handle of the level is there; with Raise a missing one raises "No service
    // opened!" or "Not connected to Service Manager!".
    bool CheckHandle(bool ServiceLevel, bool Raise);

private:
    void OpenService();
    void CloseService();
    void ChangeConfig(const platform::ServiceConfigChange& change);
    void SendControl(uint32_t code);
    void WaitForState(uint32_t target);
    [[noreturn]] void RaiseLastError();

    platform::Machine& FMachineRef;
    std::unique_ptr<platform::ServiceControlManager> FSCHandle;
    std::unique_ptr<platform::ServiceHandle> FService;
    std::string FMachine;
    std::string FKeyName;
    TSrvAccessTypes FAccess;
    bool FLockHandle = false;
    uint32_t FTimeOut = 60000;
    bool FVerifyControl = false;
    TStringList FDependencies;
    TStringList FLoadOrderGroups;
};
