/*
 * Opens the service control manager and service handles for one machine. open checks that the
 * machine name means this machine. It maps generic rights to the manager's own, refuses
 * non-administrators anything beyond the user set, and builds a ServiceDatabase that the manager
 * shares with every handle it opens. Each handle method checks its stored access mask and then
 * forwards to the database, which does the work and sets the last error. The database lock lives
 * in the run states, and holdsLock_ records whether this manager took it.
 */
#include "platform/services/ServiceManager.h"

#include "common/Text.h"
#include "platform/errors/WinError.h"
#include "platform/processes/ProcessHandle.h"

#include <chrono>
#include <unistd.h>

namespace platform {

namespace {

constexpr uint32_t kReadControl = READ_CONTROL;

// What a standard user gets: the manager for looking, a service for querying.
constexpr uint32_t kUserManagerRights =
    SC_MANAGER_CONNECT | SC_MANAGER_ENUMERATE_SERVICE | SC_MANAGER_QUERY_LOCK_STATUS | kReadControl;
// A non-administrator's openService fails with ERROR_ACCESS_DENIED when the mapped access has any
// bit outside this set.
constexpr uint32_t kUserServiceRights = SERVICE_QUERY_CONFIG | SERVICE_QUERY_STATUS |
                                        SERVICE_ENUMERATE_DEPENDENTS | SERVICE_INTERROGATE |
                                        SERVICE_USER_DEFINED_CONTROL | kReadControl;

// Generic rights mapped to the object's own, as the manager's security descriptors map them.
uint32_t MapGeneric(uint32_t access, uint32_t all, uint32_t read, uint32_t write,
                    uint32_t execute) {
    // The generic bits and MAXIMUM_ALLOWED are removed and replaced by specific rights, with
    // MAXIMUM_ALLOWED treated as GENERIC_ALL. For example, GENERIC_READ | SERVICE_START becomes
    // SERVICE_START plus the read set.
    uint32_t mapped =
        access & ~(GENERIC_ALL | GENERIC_READ | GENERIC_WRITE | GENERIC_EXECUTE | MAXIMUM_ALLOWED);
    if (access & (GENERIC_ALL | MAXIMUM_ALLOWED))
        mapped |= all;
    if (access & GENERIC_READ)
        mapped |= read;
    if (access & GENERIC_WRITE)
        mapped |= write;
    if (access & GENERIC_EXECUTE)
        mapped |= execute;
    return mapped;
}

bool Fail(uint32_t code) {
    SetLastError(code);
    return false;
}

bool NamesThisMachine(const Machine& machine, std::string_view name) {
    // The name matches this machine with or without a leading "\\", case-insensitively. An empty
    // name, or "\\" alone, also means this machine.
    if (name.starts_with("\\\\"))
        name.remove_prefix(2);
    return name.empty() || AnsiSameText(name, machine.computerName());
}

} // namespace

ServiceControlManager::ServiceControlManager(std::shared_ptr<ServiceDatabase> database,
                                             uint32_t access, bool admin)
    : database_(std::move(database)), access_(access), admin_(admin) {}

std::unique_ptr<ServiceControlManager> ServiceControlManager::open(Machine& machine,
                                                                   std::string_view machineName,
                                                                   uint32_t desiredAccess,
                                                                   ServiceRights rights) {
    if (!NamesThisMachine(machine, machineName)) {
        SetLastError(RPC_S_SERVER_UNAVAILABLE);
        return nullptr;
    }
    // Administrator rights come either from the caller asking for Administrator or from the
    // machine's token.
    const bool admin =
        rights == ServiceRights::Administrator || machine.token().hasAdministratorRights();
    // SC_MANAGER_CONNECT is always added, so an access of 0 still gives a connect handle. For
    // example, GENERIC_READ maps entirely into the user set and passes, while GENERIC_WRITE adds
    // SC_MANAGER_CREATE_SERVICE and is denied to non-administrators.
    const uint32_t access =
        MapGeneric(desiredAccess, SC_MANAGER_ALL_ACCESS,
                   SC_MANAGER_ENUMERATE_SERVICE | SC_MANAGER_QUERY_LOCK_STATUS | kReadControl,
                   SC_MANAGER_CREATE_SERVICE | SC_MANAGER_MODIFY_BOOT_CONFIG | kReadControl,
                   SC_MANAGER_CONNECT | SC_MANAGER_LOCK | kReadControl) |
        SC_MANAGER_CONNECT;
    if (!admin && (access & ~kUserManagerRights) != 0) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    std::shared_ptr<ServiceDatabase> database;
    try {
        // Each manager builds its own database. Any exception while building it is answered as
        // ERROR_DATABASE_DOES_NOT_EXIST.
        database = std::make_shared<ServiceDatabase>(machine);
    } catch (const std::exception&) {
        SetLastError(ERROR_DATABASE_DOES_NOT_EXIST);
        return nullptr;
    }
    return std::unique_ptr<ServiceControlManager>(
        new ServiceControlManager(std::move(database), access, admin));
}

std::unique_ptr<ServiceHandle> ServiceControlManager::openService(std::string_view name,
                                                                  uint32_t desiredAccess) {
    if (name.empty() || name.find_first_of("\\/") != std::string_view::npos) {
        SetLastError(ERROR_INVALID_NAME);
        return nullptr;
    }
    const uint32_t access =
        MapGeneric(desiredAccess, SERVICE_ALL_ACCESS,
                   SERVICE_QUERY_CONFIG | SERVICE_QUERY_STATUS | SERVICE_INTERROGATE |
                       SERVICE_ENUMERATE_DEPENDENTS | kReadControl,
                   SERVICE_CHANGE_CONFIG | kReadControl,
                   SERVICE_START | SERVICE_STOP | SERVICE_PAUSE_CONTINUE |
                       SERVICE_USER_DEFINED_CONTROL | kReadControl);
    // Existence is checked before rights, so a missing service reports
    // ERROR_SERVICE_DOES_NOT_EXIST, which keyName set, even to a non-administrator who asked too
    // much.
    const std::optional<std::string> keyName = database_->keyName(name);
    if (!keyName)
        return nullptr;
    if (!admin_ && (access & ~kUserServiceRights) != 0) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    // The handle keeps the registry's spelling of the name and shares the manager's database.
    return std::unique_ptr<ServiceHandle>(new ServiceHandle(database_, *keyName, access));
}

bool ServiceControlManager::enumServicesStatus(uint32_t serviceType, uint32_t serviceState,
                                               std::vector<EnumServiceStatus>& services) {
    if (!(access_ & SC_MANAGER_ENUMERATE_SERVICE))
        return Fail(ERROR_ACCESS_DENIED);
    return database_->enumerate(serviceType, serviceState, services);
}

bool ServiceControlManager::getServiceKeyName(std::string_view displayName, std::string& keyName) {
    // Scans the services in order and answers the first whose display name matches
    // case-insensitively.
    for (const std::string& name : database_->serviceNames()) {
        ServiceConfig config;
        if (database_->queryConfig(name, config) && AnsiSameText(config.displayName, displayName)) {
            keyName = name;
            return true;
        }
    }
    return Fail(ERROR_SERVICE_DOES_NOT_EXIST);
}

bool ServiceControlManager::getServiceDisplayName(std::string_view keyName,
                                                  std::string& displayName) {
    ServiceConfig config;
    if (!database_->queryConfig(keyName, config))
        return false;
    displayName = config.displayName;
    return true;
}

bool ServiceControlManager::lockDatabase() {
    if (!(access_ & SC_MANAGER_LOCK))
        return Fail(ERROR_ACCESS_DENIED);
    ServiceRunStates& runs = database_->runStates();
    // A lock whose program has ended is released, as the manager releases the locks of a
    // process that exits.
    if (const std::optional<ServiceDatabaseLock> held = runs.lock();
        held && !ProcessStartTime(held->processId))
        runs.releaseLock();
    const auto now = std::chrono::duration_cast<std::chrono::seconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();
    // The owner is the computer name and user name joined by a backslash. The time is seconds
    // since the epoch, and the process is this program. takeLock refuses while another lock is
    // held.
    const std::string owner =
        database_->machine().computerName() + "\\" + database_->machine().userName();
    if (!runs.takeLock({owner, now, static_cast<uint32_t>(getpid())}))
        return Fail(ERROR_SERVICE_DATABASE_LOCKED);
    holdsLock_ = true;
    return true;
}

bool ServiceControlManager::unlockDatabase() {
    // Only a manager that took the lock through lockDatabase may release it.
    if (!holdsLock_)
        return Fail(ERROR_INVALID_SERVICE_LOCK);
    holdsLock_ = false;
    database_->runStates().releaseLock();
    return true;
}

bool ServiceControlManager::queryLockStatus(ServiceLockStatus& status) {
    if (!(access_ & SC_MANAGER_QUERY_LOCK_STATUS))
        return Fail(ERROR_ACCESS_DENIED);
    // The status is zeroed first, so a missing lock, or one whose process has ended, reads as
    // unlocked. Unlike lockDatabase, this does not release a stale lock.
    status = {};
    const std::optional<ServiceDatabaseLock> held = database_->runStates().lock();
    if (!held || !ProcessStartTime(held->processId))
        return true;
    const auto now = std::chrono::duration_cast<std::chrono::seconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();
    status.isLocked = true;
    status.lockOwner = held->owner;
    // The duration is clamped at 0 when the clock reads earlier than the lock's time.
    status.lockDuration = static_cast<uint32_t>(std::max<int64_t>(0, now - held->since));
    return true;
}

ServiceHandle::ServiceHandle(std::shared_ptr<ServiceDatabase> database, std::string name,
                             uint32_t access)
    : database_(std::move(database)), name_(std::move(name)), access_(access) {}

bool ServiceHandle::allowed(uint32_t right) const {
    // Every bit of right must be held; otherwise the error is set to ERROR_ACCESS_DENIED.
    return (access_ & right) == right || Fail(ERROR_ACCESS_DENIED);
}

bool ServiceHandle::queryServiceStatus(ServiceStatus& status) {
    return allowed(SERVICE_QUERY_STATUS) && database_->queryStatus(name_, status);
}

bool ServiceHandle::queryServiceConfig(ServiceConfig& config) {
    return allowed(SERVICE_QUERY_CONFIG) && database_->queryConfig(name_, config);
}

bool ServiceHandle::changeServiceConfig(const ServiceConfigChange& change) {
    return allowed(SERVICE_CHANGE_CONFIG) && database_->changeConfig(name_, change);
}

bool ServiceHandle::queryDescription(std::string& description) {
    return allowed(SERVICE_QUERY_CONFIG) && database_->queryDescription(name_, description);
}

bool ServiceHandle::changeDescription(std::string_view description) {
    return allowed(SERVICE_CHANGE_CONFIG) && database_->changeDescription(name_, description);
}

bool ServiceHandle::startService() {
    return allowed(SERVICE_START) && database_->start(name_);
}

bool ServiceHandle::controlService(uint32_t control, ServiceStatus& status) {
    uint32_t right = 0;
    switch (control) {
    case SERVICE_CONTROL_STOP:
        right = SERVICE_STOP;
        break;
    case SERVICE_CONTROL_PAUSE:
    case SERVICE_CONTROL_CONTINUE:
    case SERVICE_CONTROL_PARAMCHANGE:
        right = SERVICE_PAUSE_CONTINUE;
        break;
    case SERVICE_CONTROL_INTERROGATE:
        right = SERVICE_INTERROGATE;
        break;
    default:
        // Codes 128 to 255 need SERVICE_USER_DEFINED_CONTROL. Any other unknown code, such as 256,
        // needs no right here and goes straight to the database.
        if (control >= 128 && control <= 255)
            right = SERVICE_USER_DEFINED_CONTROL;
        break;
    }
    if (right != 0 && !allowed(right))
        return false;
    return database_->control(name_, control, status);
}

bool ServiceHandle::deleteService() {
    // DELETE is the standard right, not a service-specific one.
    return allowed(DELETE) && database_->remove(name_);
}

bool ServiceHandle::enumDependentServices(uint32_t serviceState,
                                          std::vector<EnumServiceStatus>& services) {
    return allowed(SERVICE_ENUMERATE_DEPENDENTS) &&
           database_->dependents(name_, serviceState, services);
}

} // namespace platform
