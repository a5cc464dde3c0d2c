#pragma once
// The service control manager of a machine with the handle rules of the Windows service
// functions: OpenSCManager gives a manager handle, OpenService a service handle, each carrying
// the rights it was opened with; every function checks the right it needs and answers false
// with the last error (ERROR_ACCESS_DENIED, ERROR_SERVICE_DOES_NOT_EXIST, ...) as Windows does.
//
// Rights follow the token: without administrator rights the manager opens only for connecting,
// enumerating and querying the lock, and a service only for querying, interrogating and the
// service's own controls; asking for more is refused with ERROR_ACCESS_DENIED.
#include "platform/machine/Machine.h"
#include "platform/services/ServiceConstants.h"
#include "platform/services/ServiceDatabase.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class ServiceHandle;

enum class ServiceRights {
    Token,         // the machine's token decides, as for every program on the machine
    Administrator, // the machine's own administration tools
};

class ServiceControlManager {
public:
    // OpenSCManager. `machineName` empty (or the machine's computer name, with or without a
    // leading "\\") names this machine; any other computer cannot be reached
    // (RPC_S_SERVER_UNAVAILABLE).
    static std::unique_ptr<ServiceControlManager> open(Machine& machine,
                                                       std::string_view machineName,
                                                       uint32_t desiredAccess,
                                                       ServiceRights rights = ServiceRights::Token);
    uint32_t access() const { return access_; }

    // OpenService: ERROR_INVALID_NAME for an empty name or one with "\" or "/",
    // ERROR_SERVICE_DOES_NOT_EXIST when no such service is installed.
    std::unique_ptr<ServiceHandle> openService(std::string_view name, uint32_t desiredAccess);
    // EnumServicesStatus (SC_MANAGER_ENUMERATE_SERVICE).
    bool enumServicesStatus(uint32_t serviceType, uint32_t serviceState,
                            std::vector<EnumServiceStatus>& services);
    // GetServiceKeyName / GetServiceDisplayName.
    bool getServiceKeyName(std::string_view displayName, std::string& keyName);
    bool getServiceDisplayName(std::string_view keyName, std::string& displayName);
    // LockServiceDatabase (SC_MANAGER_LOCK): ERROR_SERVICE_DATABASE_LOCKED when locked
    // already. The lock lasts until unlock() or the end of the program that took it.
    bool lockDatabase();
    // UnlockServiceDatabase: ERROR_INVALID_SERVICE_LOCK when this handle holds no lock.
    bool unlockDatabase();
    // QueryServiceLockStatus (SC_MANAGER_QUERY_LOCK_STATUS).
    bool queryLockStatus(ServiceLockStatus& status);

private:
    ServiceControlManager(std::shared_ptr<ServiceDatabase> database, uint32_t access, bool admin);
    std::shared_ptr<ServiceDatabase> database_;
    uint32_t access_;
    bool admin_;
    bool holdsLock_ = false;
};

class ServiceHandle {
public:
    uint32_t access() const { return access_; }
    const std::string& name() const { return name_; }

    bool queryServiceStatus(ServiceStatus& status);              // SERVICE_QUERY_STATUS
    bool queryServiceConfig(ServiceConfig& config);              // SERVICE_QUERY_CONFIG
    bool changeServiceConfig(const ServiceConfigChange& change); // SERVICE_CHANGE_CONFIG
    bool queryDescription(std::string& description);             // SERVICE_QUERY_CONFIG
    bool changeDescription(std::string_view description);        // SERVICE_CHANGE_CONFIG
    bool startService();                                         // SERVICE_START
    // ControlService: stop needs SERVICE_STOP, pause, continue and parameter change
    // SERVICE_PAUSE_CONTINUE, interrogate SERVICE_INTERROGATE, codes 128 to 255
    // SERVICE_USER_DEFINED_CONTROL.
    bool controlService(uint32_t control, ServiceStatus& status);
    bool deleteService(); // DELETE
    bool enumDependentServices(uint32_t serviceState,
                               std::vector<EnumServiceStatus>& services); // ENUMERATE_DEPENDENTS

private:
    friend class ServiceControlManager;
    ServiceHandle(std::shared_ptr<ServiceDatabase> database, std::string name, uint32_t access);
    bool allowed(uint32_t right) const;

    std::shared_ptr<ServiceDatabase> database_;
    std::string name_;
    uint32_t access_;
};

} // namespace platform
