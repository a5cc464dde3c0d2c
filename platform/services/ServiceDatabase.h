#pragma once
// The service control manager's database of one machine: configurations from the registry's
// Services key (a subkey whose "Type" is a Win32 service or a driver is an installed service),
// run states from ServiceRunStates, and the state machine of starting, controlling and deleting
// services. Rights are checked by the handles (ServiceManager.h); everything here runs with the
// manager's full rights. Failures answer false and set the last error, as the service functions
// do.
//
// Starting a service whose image path names a program file of the machine runs that program
// as a process of the machine; stopping the service ends the process, pausing holds it. Other
// services (shared host processes, drivers, programs the machine lacks) change state only.
// A service whose process ended by itself is stopped (ERROR_PROCESS_ABORTED).
#include "platform/machine/Machine.h"
#include "platform/services/ServiceConstants.h"
#include "platform/services/ServiceRunStates.h"

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// ChangeServiceConfig: an empty member is SERVICE_NO_CHANGE (numbers) or null (texts).
struct ServiceConfigChange {
    std::optional<uint32_t> serviceType;
    std::optional<uint32_t> startType;
    std::optional<uint32_t> errorControl;
    std::optional<std::string> binaryPathName;
    std::optional<std::string> loadOrderGroup;
    std::optional<std::vector<std::string>> dependencies;
    std::optional<std::string> serviceStartName;
    std::optional<std::string> displayName;
};

class ServiceDatabase {
public:
    // Throws EMachineError when the run states cannot be opened.
    explicit ServiceDatabase(Machine& machine);
    ~ServiceDatabase();

    Machine& machine() { return machine_; }

    // The key name of an installed service as the registry keeps it; nothing with
    // ERROR_SERVICE_DOES_NOT_EXIST.
    std::optional<std::string> keyName(std::string_view name);
    // Installed services in the registry's order (by name).
    std::vector<std::string> serviceNames();
    bool markedForDelete(std::string_view name);

    bool queryConfig(std::string_view name, ServiceConfig& config);
    bool changeConfig(std::string_view name, const ServiceConfigChange& change);
    bool queryDescription(std::string_view name, std::string& description);
    // An empty text removes the description.
    bool changeDescription(std::string_view name, std::string_view description);

    bool queryStatus(std::string_view name, ServiceStatus& status);
    bool start(std::string_view name);
    bool control(std::string_view name, uint32_t code, ServiceStatus& status);
    // Removes a stopped service at once; marks a running one, which goes when it stops.
    bool remove(std::string_view name);
    // Services that depend on `name`, directly or through others, filtered by state.
    bool dependents(std::string_view name, uint32_t stateFilter,
                    std::vector<EnumServiceStatus>& services);
    // EnumServicesStatus: the services of the types in `typeMask` in the states of the filter.
    bool enumerate(uint32_t typeMask, uint32_t stateFilter,
                   std::vector<EnumServiceStatus>& services);

    ServiceRunStates& runStates() { return *runs_; }

private:
    struct Entry {
        std::string name;
        ServiceConfig config;
        std::string description;
    };
    std::optional<Entry> load(std::string_view name);
    ServiceRun refreshedRun(const Entry& entry);
    bool startWithDependencies(const Entry& entry, std::set<std::string>& starting);
    bool endProcess(ServiceRun& run);
    void finishStop(const Entry& entry, ServiceRun run, uint32_t exitCode);
    bool removeNow(const Entry& entry);
    ServiceStatus statusOf(const Entry& entry, const ServiceRun& run);
    bool hasActiveDependents(const std::string& name);
    std::vector<std::string> directDependents(const std::string& name);
    bool dependsOn(const std::string& from, const std::string& target, std::set<std::string>& seen);

    Machine& machine_;
    std::unique_ptr<Registry> admin_;
    std::unique_ptr<ServiceRunStates> runs_;
};

bool IsWin32ServiceType(uint32_t type);
bool IsDriverServiceType(uint32_t type);

} // namespace platform
