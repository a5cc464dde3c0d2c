#pragma once
// What the machine's service control manager remembers of each service between programs: its
// run state, the process that runs it, and whether it is marked for deletion; and the lock of
// the service database. Kept in a table of the machine's registry.db (beside the registry, not
// in it: Windows keeps these in the manager's memory, never in the registry), so an editor and
// a command-line tool on one machine see the same states.
//
// A service without a record is stopped. When the table is first made, `seed` names the
// services that run from the start (what Windows has running after boot).
#include "platform/registry/SqliteStatement.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct ServiceRun {
    uint32_t state = 1;        // SERVICE_STOPPED
    uint32_t processId = 0;    // 0: the service runs without a process of the machine
    uint64_t processStart = 0; // ProcessStartTime of that process
    uint32_t exitCode = 0;     // win32 exit code of the last stop
    bool markedForDelete = false;
};

struct ServiceDatabaseLock {
    std::string owner;
    int64_t since = 0; // seconds since the Unix epoch
    uint32_t processId = 0;
};

class ServiceRunStates {
public:
    // Throws registry_detail::SqliteFailure when the file cannot be opened.
    ServiceRunStates(const std::string& dbPath,
                     const std::function<std::vector<std::string>()>& seed);
    ~ServiceRunStates();
    ServiceRunStates(const ServiceRunStates&) = delete;
    ServiceRunStates& operator=(const ServiceRunStates&) = delete;

    // Names compare without regard to case. Store failures answer false / nothing.
    ServiceRun get(std::string_view name);
    bool put(std::string_view name, const ServiceRun& run);
    bool erase(std::string_view name);

    std::optional<ServiceDatabaseLock> lock();
    // False when the database is locked already.
    bool takeLock(const ServiceDatabaseLock& lock);
    bool releaseLock();

private:
    sqlite3* db_ = nullptr;
};

} // namespace platform
