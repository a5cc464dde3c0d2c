// The service executor: deactivate, activate and delete, with the engine's TSrvCtrl for the
// first two and the service manager itself for deletion.
#include "engine/actions/ServiceAction.h"

#include "common/Text.h"
#include "engine/UMagicCleaner.h"
#include "engine/actions/ProtectedKeys.h"
#include "platform/errors/WinError.h"
#include "platform/machine/MessagePump.h"
#include "platform/services/ServiceManager.h"
#include "system/QZBaseUtils.h"
#include "system/SrvCtrl.h"
#include "system/USystemLevel.h"

#include <chrono>
#include <thread>

using namespace platform;

namespace {

// With one second between queries, five queries bound a settle to about four seconds of waiting.
constexpr int kStatusQueries = 5;

// Runs one step whose failure the caller does not care about.
template <class Step> void Swallow(Step step) {
    // Only ETralvineException is caught; any other exception still reaches the caller.
    try {
        step();
    } catch (const ETralvineException&) {
    }
}

// Ten sleeps of 100 ms, the front end's messages processed in between.
void WaitOneSecond() {
    // Processing messages between the short sleeps keeps the front end responsive during the wait.
    for (int i = 0; i < 10; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        processMessages();
    }
}

bool IsPending(uint32_t state) {
    return state == SERVICE_START_PENDING || state == SERVICE_STOP_PENDING ||
           state == SERVICE_CONTINUE_PENDING;
}

// Queries the status, waiting while it is pending: at most five queries in all.
bool QuerySettledStatus(ServiceHandle& service, ServiceStatus& status) {
    if (!service.queryServiceStatus(status))
        return false;
    // The first query counts as one. A service that stays pending is queried at roughly 0, 1, 2, 3
    // and 4 seconds, and the function still answers true, so callers must check the state
    // themselves.
    for (int queries = 1; IsPending(status.currentState) && queries < kStatusQueries; ++queries) {
        WaitOneSecond();
        if (!service.queryServiceStatus(status))
            return false;
    }
    return true;
}

bool StopAndDelete(Machine& machine, const std::string& name) {
    // Any failure here answers false, and DeleteServiceByName then reads GetLastError to decide
    // whether the service is already gone.
    auto scm = ServiceControlManager::open(machine, "", SC_MANAGER_ALL_ACCESS);
    auto service = scm ? scm->openService(name, SERVICE_ALL_ACCESS) : nullptr;
    if (!service)
        return false;
    ServiceStatus status;
    if (!QuerySettledStatus(*service, status))
        return false;
    // A refused stop request does not end the attempt; the code goes on to delete the service.
    if (status.currentState != SERVICE_STOPPED &&
        service->controlService(SERVICE_CONTROL_STOP, status)) {
        if (!QuerySettledStatus(*service, status))
            return false;
        // A service still stopping after the five queries is accepted, so deletion may be
        // requested while it winds down.
        if (status.currentState != SERVICE_STOPPED && status.currentState != SERVICE_STOP_PENDING)
            return false;
    }
    // The old service handle is released first; assigning scm then releases the first manager
    // handle before deleteService runs on fresh handles.
    service.reset();
    scm = ServiceControlManager::open(machine, "", SC_MANAGER_ALL_ACCESS);
    service = scm ? scm->openService(name, SERVICE_ALL_ACCESS) : nullptr;
    return service && service->deleteService();
}

} // namespace

// A throw from SetKeyName or SetActive(true) means not installed. The shared controller is set
// inactive on every path, so the next user finds it closed.
bool IsServiceInstalled(TMagicCleaner& engine, const std::string& name) {
    TSrvCtrl& ctrl = engine.SrvCtrl();
    bool installed = true;
    try {
        ctrl.SetKeyName(name);
        ctrl.SetActive(true);
    } catch (const ETralvineException&) {
        installed = false;
    }
    Swallow([&] { ctrl.SetActive(false); });
    return installed;
}

// Activating an enabled service does nothing and answers false. Deactivating answers true once the
// service opens, even if stopping or disabling failed.
bool SetServiceState(TMagicCleaner& engine, const std::string& name, bool activate) {
    TSrvCtrl& ctrl = engine.SrvCtrl();
    bool result = false;
    try {
        ctrl.SetKeyName(name);
        ctrl.SetActive(true);
        if (activate) {
            if (ctrl.GetStartType() == sstDisabled) {
                Swallow([&] { ctrl.SetStartType(sstAuto); });
                Swallow([&] { ctrl.Start(); });
                result = true;
            }
        } else {
            Swallow([&] { ctrl.Stop(); });
            Swallow([&] { ctrl.SetStartType(sstDisabled); });
            result = true;
        }
    } catch (const ETralvineException&) {
        result = false;
    }
    // Closing here runs after success, failure and a swallowed step alike.
    Swallow([&] { ctrl.SetActive(false); });
    return result;
}

bool DeleteServiceByName(Machine& machine, const std::string& name) {
    if (StopAndDelete(machine, name))
        return true;
    // For example, a service removed between the install check and the open fails with
    // ERROR_SERVICE_DOES_NOT_EXIST and still counts as deleted.
    const uint32_t error = GetLastError();
    return error == ERROR_SERVICE_DOES_NOT_EXIST || error == ERROR_SERVICE_MARKED_FOR_DELETE;
}

bool ExecuteServiceAction(TMagicCleaner& engine, const std::string& line,
                          TStringList& protectedItems) {
    engine.DoTrace("Aktion Service: START");
    // Outside the NT family the action answers true without touching anything.
    if (!CurrentOS.winNt)
        return true; // no service manager outside the NT family
    if (!IsAdmin) {
        engine.DoError("Admin Privilegies required");
        return false;
    }
    const TStringList fields = SplitText(line, "|", true);
    // fields[0] is the action's own name, so type and name need three fields; "serv|delete" has
    // two and is refused.
    if (fields.Count() - 1 < 2) {
        engine.DoError("Aktion Service: error not enough params");
        return false;
    }
    const std::string type = LowerCaseAscii(fields[1]);
    const std::string& name = fields[2];
    bool result = false;
    // The checks run in this order: type, then installation, then protection. A protected service
    // that is not installed is therefore logged as not installed and answers false.
    if (type != "deactivate" && type != "activate" && type != "delete") {
        engine.DoError("Aktion Service: error unknown actiontype" + line);
    } else if (!IsServiceInstalled(engine, name)) {
        engine.DoLog("Aktion Service: Service not installed");
    } else if (TProtectedKeys(engine, protectedItems)
                   .IsProtected(platform::HKEY_LOCAL_MACHINE,
                                "SYSTEM\\CurrentControlSet\\Services\\" + name)) {
        // Every sub-type changes the service's key: a protected one is left as it is.
        engine.DoTrace("Aktion Service: Protected Item " + name);
        result = true;
    } else if (type == "deactivate") {
        // Report mode only logs what would happen and answers true without changing the service.
        if (engine.Report()) {
            engine.DoLog("Deaktiviere Service " + name);
            result = true;
        } else if (SetServiceState(engine, name, false)) {
            engine.DoTrace("Aktion Service: Service deactivated " + name);
            result = true;
        } else {
            engine.DoError("Aktion Service: Service not deactivated " + name);
        }
    } else if (type == "activate") {
        if (engine.Report()) {
            engine.DoLog("Aktiviere Service " + name);
            result = true;
        } else if (SetServiceState(engine, name, true)) {
            engine.DoTrace("Aktion Service: Service activated " + name);
            result = true;
        } else {
            engine.DoError("Aktion Service: Service not activated " + name);
        }
    } else {
        if (engine.Report()) {
            engine.DoLog("Lösche Service " + name);
            result = true;
        } else if (DeleteServiceByName(engine.Machine(), name)) {
            engine.DoTrace("Aktion Service: Service deleted " + name);
            result = true;
        } else {
            engine.DoError("Aktion Service: Service not deleted " + name);
        }
    }
    // The early returns for non-NT, non-admin and too few parameters skip this trace.
    engine.DoTrace("Aktion Service: END");
    return result;
}
