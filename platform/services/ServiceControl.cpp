// The run-state side of the service database: status, start with dependencies, controls,
// deletion, dependents and enumeration.
#include "common/Text.h"
#include "platform/errors/WinError.h"
#include "platform/processes/CommandLine.h"
#include "platform/processes/ProcessStart.h"
#include "platform/services/ServiceDatabase.h"

namespace platform {

namespace {

// How long a service's program has to end after the stop request, and after being ended.
constexpr uint32_t kStopGraceMs = 3000;
constexpr uint32_t kEndWaitMs = 5000;

// Returns false, so callers can write `return Fail(code)` or `stored || Fail(code)`, with the code
// set as the last error.
bool Fail(uint32_t code) {
    SetLastError(code);
    return false;
}

bool IsPending(uint32_t state) {
    return state == SERVICE_START_PENDING || state == SERVICE_STOP_PENDING ||
           state == SERVICE_CONTINUE_PENDING || state == SERVICE_PAUSE_PENDING;
}

// For example, filter SERVICE_INACTIVE (2) with a paused service gives false, and
// SERVICE_STATE_ALL (3) takes every state.
bool InFilter(uint32_t state, uint32_t filter) {
    const bool active = state != SERVICE_STOPPED;
    return active ? (filter & SERVICE_ACTIVE) != 0 : (filter & SERVICE_INACTIVE) != 0;
}

// Empty entries and load-order groups are neither started nor followed as dependencies.
bool IsDependency(const std::string& dependency) {
    return !dependency.empty() && dependency.front() != SC_GROUP_IDENTIFIER;
}

} // namespace

// Reconciles the stored run with the host: when a recorded process no longer has its recorded
// start time, it has ended, and the run is finished. Callers must use the returned run, because
// finishStop may already have removed a service marked for delete.
ServiceRun ServiceDatabase::refreshedRun(const Entry& entry) {
    ServiceRun run = runs_->get(entry.name);
    // Comparing start times, not only ids, tells a reused process id from the service's own
    // process.
    if (run.processId != 0 && run.state != SERVICE_STOPPED &&
        ProcessStartTime(run.processId) != run.processStart) {
        // The program ended by itself: after a stop request that is the stop, otherwise the
        // service failed.
        const uint32_t exitCode = run.state == SERVICE_STOP_PENDING
                                      ? static_cast<uint32_t>(ERROR_SUCCESS)
                                      : static_cast<uint32_t>(ERROR_PROCESS_ABORTED);
        finishStop(entry, run, exitCode);
        // finishStop stored its own copy, so the returned run is set to the same stopped values
        // here.
        run.state = SERVICE_STOPPED;
        run.processId = 0;
        run.exitCode = exitCode;
    }
    return run;
}

// Controls are accepted only when running or paused, and drivers then accept only stop. The exit
// code shows only when stopped, and every pending state gives kStopGraceMs as its wait hint.
ServiceStatus ServiceDatabase::statusOf(const Entry& entry, const ServiceRun& run) {
    ServiceStatus status;
    status.serviceType = entry.config.serviceType;
    status.currentState = run.state;
    if (run.state == SERVICE_RUNNING || run.state == SERVICE_PAUSED)
        status.controlsAccepted =
            IsDriverServiceType(entry.config.serviceType)
                ? SERVICE_ACCEPT_STOP
                : SERVICE_ACCEPT_STOP | SERVICE_ACCEPT_PAUSE_CONTINUE | SERVICE_ACCEPT_SHUTDOWN;
    status.win32ExitCode = run.state == SERVICE_STOPPED ? run.exitCode : 0;
    status.waitHint = IsPending(run.state) ? kStopGraceMs : 0;
    return status;
}

bool ServiceDatabase::queryStatus(std::string_view name, ServiceStatus& status) {
    const std::optional<Entry> entry = load(name);
    if (!entry)
        return false;
    status = statusOf(*entry, refreshedRun(*entry));
    return true;
}

bool ServiceDatabase::start(std::string_view name) {
    const std::optional<Entry> entry = load(name);
    if (!entry)
        return false;
    // Collects the upper-cased names met during this one request, so a cycle anywhere below is
    // caught.
    std::set<std::string> starting;
    return startWithDependencies(*entry, starting);
}

// Depth-first: each stopped dependency starts before this service, which is stored as running only
// after all of them succeed.
bool ServiceDatabase::startWithDependencies(const Entry& entry, std::set<std::string>& starting) {
    ServiceRun run = refreshedRun(entry);
    if (run.markedForDelete)
        return Fail(ERROR_SERVICE_MARKED_FOR_DELETE);
    if (run.state != SERVICE_STOPPED)
        return Fail(ERROR_SERVICE_ALREADY_RUNNING);
    if (entry.config.startType == SERVICE_DISABLED)
        return Fail(ERROR_SERVICE_DISABLED);
    // Names compare without case. If A depends on B and B depends on A, the second visit to A
    // fails with ERROR_CIRCULAR_DEPENDENCY.
    if (!starting.insert(AnsiUpperCase(entry.name)).second)
        return Fail(ERROR_CIRCULAR_DEPENDENCY);

    // Windows starts what a service depends on first; load-order groups start with the system.
    for (const std::string& dependency : entry.config.dependencies) {
        if (!IsDependency(dependency))
            continue;
        const std::optional<Entry> needed = load(dependency);
        if (!needed || markedForDelete(dependency))
            return Fail(ERROR_SERVICE_DEPENDENCY_DELETED);
        // A dependency already running, paused or pending is accepted as it is. This also keeps a
        // dependency shared by two branches from being started twice.
        if (refreshedRun(*needed).state != SERVICE_STOPPED)
            continue;
        if (!startWithDependencies(*needed, starting)) {
            // A cycle keeps its own error all the way up; any other failure of a dependency is
            // reported as ERROR_SERVICE_DEPENDENCY_FAIL instead of the deeper code.
            if (GetLastError() != ERROR_CIRCULAR_DEPENDENCY)
                SetLastError(ERROR_SERVICE_DEPENDENCY_FAIL);
            return false;
        }
    }

    // A fresh run clears the previous exit code and process.
    run = ServiceRun{};
    if (IsWin32ServiceType(entry.config.serviceType)) {
        const std::string commandLine =
            machine_.expandEnvironmentStrings(entry.config.binaryPathName);
        // When the expanded command line names no program that can be found, or the service is a
        // driver, the service is still recorded as running, with no process.
        if (FindCommandLineProgram(machine_, commandLine)) {
            const std::unique_ptr<ProcessHandle> process =
                CreateMachineProcess(machine_, commandLine, ProcessLifetime::Detached);
            // A failed start stores nothing, so the service stays stopped.
            if (!process)
                return false;
            run.processId = process->id();
            run.processStart = process->startTime();
        }
    }
    run.state = SERVICE_RUNNING;
    // A failure to store the run becomes ERROR_REGISTRY_IO_FAILED.
    return runs_->put(entry.name, run) || Fail(ERROR_REGISTRY_IO_FAILED);
}

// Asks the process to end and waits kStopGraceMs (3000 ms), then terminates it and waits
// kEndWaitMs (5000 ms). It answers false only when the process outlives both waits. No process, or
// a process that is gone or replaced, counts as ended.
bool ServiceDatabase::endProcess(ServiceRun& run) {
    if (run.processId == 0)
        return true;
    const std::unique_ptr<ProcessHandle> process =
        ProcessHandle::open(machine_.files().drives(), run.processId);
    if (!process || process->startTime() != run.processStart)
        return true; // already gone
    process->requestEnd();
    if (process->wait(kStopGraceMs) == WAIT_OBJECT_0)
        return true;
    process->terminate(0);
    return process->wait(kEndWaitMs) == WAIT_OBJECT_0;
}

// Takes `run` by value, so the caller's copy keeps its old values. A service marked for delete is
// removed instead of being stored as stopped.
void ServiceDatabase::finishStop(const Entry& entry, ServiceRun run, uint32_t exitCode) {
    run.state = SERVICE_STOPPED;
    run.processId = 0;
    run.processStart = 0;
    run.exitCode = exitCode;
    if (run.markedForDelete)
        removeNow(entry);
    else
        runs_->put(entry.name, run);
}

// Loads every service's configuration, so each call costs one load per service.
std::vector<std::string> ServiceDatabase::directDependents(const std::string& name) {
    std::vector<std::string> result;
    for (const std::string& other : serviceNames()) {
        const std::optional<Entry> entry = load(other);
        if (!entry)
            continue;
        for (const std::string& dependency : entry->config.dependencies)
            if (IsDependency(dependency) && AnsiSameText(dependency, name)) {
                result.push_back(other);
                // Stops at the first match, so a service is listed once even when it names the
                // dependency twice.
                break;
            }
    }
    return result;
}

// Only direct dependents count; a stopped dependent whose own dependents still run does not block.
bool ServiceDatabase::hasActiveDependents(const std::string& name) {
    for (const std::string& dependent : directDependents(name))
        if (const std::optional<Entry> entry = load(dependent);
            entry && refreshedRun(*entry).state != SERVICE_STOPPED)
            return true;
    return false;
}

bool ServiceDatabase::control(std::string_view name, uint32_t code, ServiceStatus& status) {
    // Codes 128 to 255 belong to the service and pass through like interrogate. Of the standard
    // codes, 1 to 6 except shutdown (5) are accepted, so 5 or 7 fails with
    // ERROR_INVALID_PARAMETER.
    const bool userDefined = code >= 128 && code <= 255;
    if (!userDefined && (code < SERVICE_CONTROL_STOP || code > SERVICE_CONTROL_PARAMCHANGE ||
                         code == SERVICE_CONTROL_SHUTDOWN))
        return Fail(ERROR_INVALID_PARAMETER);
    const std::optional<Entry> entry = load(name);
    if (!entry)
        return false;
    ServiceRun run = refreshedRun(*entry);
    // Filled before the checks, so a caller sees the current state even when the control fails.
    status = statusOf(*entry, run);
    // A service marked for delete still accepts stop and interrogate.
    if (run.markedForDelete && code != SERVICE_CONTROL_STOP && code != SERVICE_CONTROL_INTERROGATE)
        return Fail(ERROR_SERVICE_MARKED_FOR_DELETE);
    if (run.state == SERVICE_STOPPED)
        return Fail(ERROR_SERVICE_NOT_ACTIVE);
    // Pending states refuse every control, including a second stop after a stop left the service
    // STOP_PENDING.
    if (IsPending(run.state))
        return Fail(ERROR_SERVICE_CANNOT_ACCEPT_CTRL);
    const bool driver = IsDriverServiceType(entry->config.serviceType);

    switch (code) {
    case SERVICE_CONTROL_STOP:
        if (hasActiveDependents(entry->name))
            return Fail(ERROR_DEPENDENT_SERVICES_RUNNING);
        // If the process outlives both waits, the service stays STOP_PENDING. A later refreshedRun
        // records the stop with ERROR_SUCCESS once the process is gone.
        if (endProcess(run)) {
            finishStop(*entry, run, ERROR_SUCCESS);
            // finishStop wrote its own copy and may have removed the entry, so the local run is
            // updated only for the status returned below.
            run.state = SERVICE_STOPPED;
            run.exitCode = ERROR_SUCCESS;
        } else {
            run.state = SERVICE_STOP_PENDING;
            runs_->put(entry->name, run);
        }
        break;
    case SERVICE_CONTROL_PAUSE:
    case SERVICE_CONTROL_CONTINUE: {
        if (driver)
            return Fail(ERROR_INVALID_SERVICE_CONTROL);
        const bool pause = code == SERVICE_CONTROL_PAUSE;
        // Pausing a paused service, or continuing a running one, changes nothing and still
        // succeeds.
        if (run.state == (pause ? SERVICE_RUNNING : SERVICE_PAUSED)) {
            if (run.processId != 0)
                if (auto process = ProcessHandle::open(machine_.files().drives(), run.processId);
                    process && process->startTime() == run.processStart)
                    process->suspend(pause);
            run.state = pause ? SERVICE_PAUSED : SERVICE_RUNNING;
            runs_->put(entry->name, run);
        }
        break;
    }
    case SERVICE_CONTROL_PARAMCHANGE:
        if (driver)
            return Fail(ERROR_INVALID_SERVICE_CONTROL);
        break;
    default: // interrogate and the service's own codes: the service answers with its state
        break;
    }
    status = statusOf(*entry, run);
    return true;
}

// A stopped service is removed at once. A running one is only marked, and finishStop removes it
// when it stops, also when refreshedRun finds its process gone.
bool ServiceDatabase::remove(std::string_view name) {
    const std::optional<Entry> entry = load(name);
    if (!entry)
        return false;
    ServiceRun run = refreshedRun(*entry);
    if (run.markedForDelete)
        return Fail(ERROR_SERVICE_MARKED_FOR_DELETE);
    if (run.state == SERVICE_STOPPED)
        return removeNow(*entry);
    run.markedForDelete = true;
    return runs_->put(entry->name, run) || Fail(ERROR_REGISTRY_IO_FAILED);
}

// Breadth-first over direct dependents, so dependents of dependents are listed too, nearest first.
// Services that fail `stateFilter` are still followed to their own dependents.
bool ServiceDatabase::dependents(std::string_view name, uint32_t stateFilter,
                                 std::vector<EnumServiceStatus>& services) {
    services.clear();
    if (!load(name))
        return false;
    // Starts with the service itself, so a cycle leading back to it does not list it.
    std::set<std::string> seen{AnsiUpperCase(name)};
    std::vector<std::string> queue = directDependents(std::string(name));
    for (std::size_t i = 0; i < queue.size(); ++i) {
        if (!seen.insert(AnsiUpperCase(queue[i])).second)
            continue;
        const std::optional<Entry> entry = load(queue[i]);
        if (!entry)
            continue;
        const ServiceStatus status = statusOf(*entry, refreshedRun(*entry));
        if (InFilter(status.currentState, stateFilter))
            services.push_back({queue[i], entry->config.displayName, status});
        // Duplicates may enter the queue; `seen` drops them when they are reached.
        for (std::string& next : directDependents(queue[i]))
            queue.push_back(std::move(next));
    }
    return true;
}

bool ServiceDatabase::enumerate(uint32_t typeMask, uint32_t stateFilter,
                                std::vector<EnumServiceStatus>& services) {
    services.clear();
    // A mask with none of the known type bits fails, for example 0x200, as does a filter with
    // neither active nor inactive, for example 4.
    if ((typeMask & SERVICE_TYPE_ALL) == 0 || (stateFilter & SERVICE_STATE_ALL) == 0)
        return Fail(ERROR_INVALID_PARAMETER);
    for (const std::string& name : serviceNames()) {
        const std::optional<Entry> entry = load(name);
        // The interactive bit is ignored when matching. A service of type 0x110 matches mask 0x10
        // but not mask 0x100 alone.
        if (!entry || (entry->config.serviceType &
                       ~static_cast<uint32_t>(SERVICE_INTERACTIVE_PROCESS) & typeMask) == 0)
            continue;
        const ServiceStatus status = statusOf(*entry, refreshedRun(*entry));
        if (InFilter(status.currentState, stateFilter))
            services.push_back({name, entry->config.displayName, status});
    }
    return true;
}

} // namespace platform
