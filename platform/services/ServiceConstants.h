/*
 * Types, accepted controls, state filters and access rights are bit flags that are OR-ed and
 * masked. Start types, error controls, states and control codes are single values compared for
 * equality. All are 32-bit enumerations with fixed numbers. The run-state code reads ServiceConfig
 * for a service's type, start type, dependencies and display name. From that and the stored run it
 * builds ServiceStatus and EnumServiceStatus.
 */
#pragma once
// Service types, start types, states, controls and rights with the numbers Windows gives them,
// and the records the service functions fill in.
#include "platform/registry/RegistryTypes.h"

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

enum ServiceType : uint32_t {
    SERVICE_KERNEL_DRIVER = 0x1,
    SERVICE_FILE_SYSTEM_DRIVER = 0x2,
    SERVICE_RECOGNIZER_DRIVER = 0x8,
    // The union of the three driver bits: 0x1 | 0x2 | 0x8 = 0xB.
    SERVICE_DRIVER = 0xB,
    SERVICE_WIN32_OWN_PROCESS = 0x10,
    SERVICE_WIN32_SHARE_PROCESS = 0x20,
    // Own-process and shared-process together: 0x10 | 0x20.
    SERVICE_WIN32 = 0x30,
    SERVICE_INTERACTIVE_PROCESS = 0x100,
    // 0x13F is 0xB | 0x30 | 0x100. enumerate rejects a type mask that shares no bit with it.
    SERVICE_TYPE_ALL = 0x13F,
};

enum ServiceStartType : uint32_t {
    SERVICE_BOOT_START = 0,
    SERVICE_SYSTEM_START = 1,
    SERVICE_AUTO_START = 2,
    SERVICE_DEMAND_START = 3,
    SERVICE_DISABLED = 4,
};

enum ServiceErrorControl : uint32_t {
    SERVICE_ERROR_IGNORE = 0,
    SERVICE_ERROR_NORMAL = 1,
    SERVICE_ERROR_SEVERE = 2,
    SERVICE_ERROR_CRITICAL = 3,
};

// All 32 bits set, a value outside every enumeration here.
inline constexpr uint32_t SERVICE_NO_CHANGE = 0xFFFFFFFF;

// States count from 1, so zero is no state; ServiceStatus starts at SERVICE_STOPPED.
enum ServiceState : uint32_t {
    SERVICE_STOPPED = 1,
    SERVICE_START_PENDING = 2,
    SERVICE_STOP_PENDING = 3,
    SERVICE_RUNNING = 4,
    SERVICE_CONTINUE_PENDING = 5,
    SERVICE_PAUSE_PENDING = 6,
    SERVICE_PAUSED = 7,
};

enum ServiceControlCode : uint32_t {
    SERVICE_CONTROL_STOP = 1,
    SERVICE_CONTROL_PAUSE = 2,
    SERVICE_CONTROL_CONTINUE = 3,
    SERVICE_CONTROL_INTERROGATE = 4,
    SERVICE_CONTROL_SHUTDOWN = 5,
    SERVICE_CONTROL_PARAMCHANGE = 6,
};

enum ServiceAccept : uint32_t {
    // Bit flags for ServiceStatus::controlsAccepted. statusOf gives a running or paused driver 0x1
    // and other such services 0x7.
    SERVICE_ACCEPT_STOP = 0x1,
    SERVICE_ACCEPT_PAUSE_CONTINUE = 0x2,
    SERVICE_ACCEPT_SHUTDOWN = 0x4,
    SERVICE_ACCEPT_PARAMCHANGE = 0x8,
};

// Which services an enumeration lists.
enum ServiceStateFilter : uint32_t {
    // Bit flags: SERVICE_STATE_ALL is 1 | 2. InFilter counts every state except stopped, pending
    // ones included, as active.
    SERVICE_ACTIVE = 1,
    SERVICE_INACTIVE = 2,
    SERVICE_STATE_ALL = 3,
};

enum ServiceAccess : uint32_t {
    SERVICE_QUERY_CONFIG = 0x0001,
    SERVICE_CHANGE_CONFIG = 0x0002,
    SERVICE_QUERY_STATUS = 0x0004,
    SERVICE_ENUMERATE_DEPENDENTS = 0x0008,
    SERVICE_START = 0x0010,
    SERVICE_STOP = 0x0020,
    SERVICE_PAUSE_CONTINUE = 0x0040,
    SERVICE_INTERROGATE = 0x0080,
    SERVICE_USER_DEFINED_CONTROL = 0x0100,
    // The nine rights above OR to 0x1FF; this value adds 0xF0000 in the high bits.
    SERVICE_ALL_ACCESS = 0x000F01FF,
};

enum ServiceManagerAccess : uint32_t {
    SC_MANAGER_CONNECT = 0x0001,
    SC_MANAGER_CREATE_SERVICE = 0x0002,
    SC_MANAGER_ENUMERATE_SERVICE = 0x0004,
    SC_MANAGER_LOCK = 0x0008,
    SC_MANAGER_QUERY_LOCK_STATUS = 0x0010,
    SC_MANAGER_MODIFY_BOOT_CONFIG = 0x0020,
    // The six rights above OR to 0x3F, plus the same 0xF0000 high bits.
    SC_MANAGER_ALL_ACCESS = 0x000F003F,
};

// SERVICE_STATUS
struct ServiceStatus {
    uint32_t serviceType = 0;
    uint32_t currentState = SERVICE_STOPPED;
    uint32_t controlsAccepted = 0;
    uint32_t win32ExitCode = 0;
    uint32_t serviceSpecificExitCode = 0;
    uint32_t checkPoint = 0;
    // Milliseconds; statusOf sets it to kStopGraceMs in pending states and to 0 otherwise.
    uint32_t waitHint = 0;
};

// QUERY_SERVICE_CONFIG; dependencies as the configuration lists them, groups with a leading
// "+" (SC_GROUP_IDENTIFIER).
struct ServiceConfig {
    uint32_t serviceType = SERVICE_WIN32_OWN_PROCESS;
    uint32_t startType = SERVICE_DEMAND_START;
    uint32_t errorControl = SERVICE_ERROR_NORMAL;
    std::string binaryPathName;
    std::string loadOrderGroup;
    uint32_t tagId = 0;
    // start follows only entries that do not begin with SC_GROUP_IDENTIFIER, and directDependents
    // matches only those.
    std::vector<std::string> dependencies;
    std::string serviceStartName;
    std::string displayName;
};

// ENUM_SERVICE_STATUS
struct EnumServiceStatus {
    std::string serviceName;
    std::string displayName;
    ServiceStatus status;
};

// QUERY_SERVICE_LOCK_STATUS
struct ServiceLockStatus {
    bool isLocked = false;
    std::string lockOwner;
    uint32_t lockDuration = 0; // seconds
};

// IsDependency treats a name that begins with this character as a group and skips it.
inline constexpr char SC_GROUP_IDENTIFIER = '+';

} // namespace platform
