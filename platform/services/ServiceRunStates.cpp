/*
 * Keeps each service's run record and one database lock row in two SQLite tables over one
 * connection. The constructor opens the file in WAL mode and, inside one write transaction,
 * creates and seeds the tables when the runs table is absent. get, put and erase address rows by
 * the upper-cased name, and the lock methods work on the one-row lock table. Every method but the
 * constructor catches SqliteFailure and answers false or nothing.
 */
#include "platform/services/ServiceRunStates.h"

#include "common/Text.h"

#include <sqlite3.h>

namespace platform {

namespace {

using registry_detail::Execute;
using registry_detail::SqliteFailure;
using registry_detail::Statement;

// Waits up to 10 seconds for another connection's lock before a statement fails busy, for example
// while a second process holds the creation transaction below.
constexpr int kBusyTimeoutMs = 10000;

constexpr const char* kSchema = R"sql(
CREATE TABLE service_runs(
    name_folded TEXT PRIMARY KEY,
    state INTEGER NOT NULL,
    process_id INTEGER NOT NULL,
    process_start INTEGER NOT NULL,
    exit_code INTEGER NOT NULL,
    marked_for_delete INTEGER NOT NULL);
CREATE TABLE service_lock(
    id INTEGER PRIMARY KEY CHECK (id = 1),
    owner TEXT NOT NULL,
    since INTEGER NOT NULL,
    process_id INTEGER NOT NULL);
)sql";

// Rows are keyed by the upper-cased name, so "Spooler" and "SPOOLER" read and write the same row.
std::string Folded(std::string_view name) {
    return AnsiUpperCase(name);
}

} // namespace

ServiceRunStates::ServiceRunStates(const std::string& dbPath,
                                   const std::function<std::vector<std::string>()>& seed) {
    const int rc =
        sqlite3_open_v2(dbPath.c_str(), &db_,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    try {
        if (rc != SQLITE_OK)
            registry_detail::ThrowSqliteFailure(db_, rc);
        sqlite3_extended_result_codes(db_, 1);
        sqlite3_busy_timeout(db_, kBusyTimeoutMs);
        Execute(db_, "PRAGMA journal_mode=WAL");
        Execute(db_, "PRAGMA synchronous=NORMAL");
        // IMMEDIATE takes the write lock before the existence check, so two processes opening a
        // new file cannot both find no table and both create it; the second waits, then finds the
        // table.
        Execute(db_, "BEGIN IMMEDIATE");
        try {
            Statement exists(db_, "SELECT 1 FROM sqlite_master WHERE name='service_runs'");
            if (!exists.step()) {
                Execute(db_, kSchema);
                // Seeded services start in state 4, which ServiceStateName prints as RUNNING, with
                // no process, start time, exit code or delete mark.
                Statement insert(db_, "INSERT INTO service_runs VALUES(?1, 4, 0, 0, 0, 0)");
                for (const std::string& name : seed()) {
                    const std::string folded = Folded(name);
                    insert.bindText(1, folded).run();
                    // Reset lets the one prepared statement be rebound for the next name.
                    insert.reset();
                }
            }
            Execute(db_, "COMMIT");
        } catch (...) {
            sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
            throw;
        }
    } catch (...) {
        // The destructor never runs for a constructor that throws, so the connection is closed
        // here before rethrowing.
        sqlite3_close(db_);
        throw;
    }
}

ServiceRunStates::~ServiceRunStates() {
    sqlite3_close(db_);
}

ServiceRun ServiceRunStates::get(std::string_view name) {
    // A name without a row, or a failed read, answers the defaults: state 1 (stopped), no process.
    ServiceRun run;
    try {
        const std::string folded = Folded(name);
        Statement query(db_, "SELECT state, process_id, process_start, exit_code, "
                             "marked_for_delete FROM service_runs WHERE name_folded=?1");
        if (query.bindText(1, folded).step()) {
            run.state = static_cast<uint32_t>(query.columnInt(0));
            run.processId = static_cast<uint32_t>(query.columnInt(1));
            run.processStart = static_cast<uint64_t>(query.columnInt(2));
            run.exitCode = static_cast<uint32_t>(query.columnInt(3));
            run.markedForDelete = query.columnInt(4) != 0;
        }
    } catch (const SqliteFailure&) {
    }
    return run;
}

bool ServiceRunStates::put(std::string_view name, const ServiceRun& run) {
    try {
        const std::string folded = Folded(name);
        // OR REPLACE overwrites the row of the same folded name, so put both creates and updates.
        Statement write(db_, "INSERT OR REPLACE INTO service_runs VALUES(?1, ?2, ?3, ?4, ?5, ?6)");
        write.bindText(1, folded)
            .bind(2, run.state)
            .bind(3, run.processId)
            .bind(4, static_cast<int64_t>(run.processStart))
            .bind(5, run.exitCode)
            .bind(6, run.markedForDelete ? 1 : 0)
            .run();
        return true;
    } catch (const SqliteFailure&) {
        return false;
    }
}

bool ServiceRunStates::erase(std::string_view name) {
    try {
        const std::string folded = Folded(name);
        Statement remove(db_, "DELETE FROM service_runs WHERE name_folded=?1");
        // Deleting a name that has no row still answers true.
        remove.bindText(1, folded).run();
        return true;
    } catch (const SqliteFailure&) {
        return false;
    }
}

std::optional<ServiceDatabaseLock> ServiceRunStates::lock() {
    try {
        Statement query(db_, "SELECT owner, since, process_id FROM service_lock");
        if (!query.step())
            return std::nullopt;
        return ServiceDatabaseLock{std::string(query.columnText(0)), query.columnInt(1),
                                   static_cast<uint32_t>(query.columnInt(2))};
    } catch (const SqliteFailure&) {
        return std::nullopt;
    }
}

bool ServiceRunStates::takeLock(const ServiceDatabaseLock& lock) {
    try {
        // The CHECK (id = 1) key allows one row only; when it exists, the insert is ignored,
        // sqlite3_changes reports 0, and the answer is false.
        Statement insert(db_, "INSERT OR IGNORE INTO service_lock VALUES(1, ?1, ?2, ?3)");
        insert.bindText(1, lock.owner).bind(2, lock.since).bind(3, lock.processId).run();
        return sqlite3_changes(db_) == 1;
    } catch (const SqliteFailure&) {
        return false;
    }
}

bool ServiceRunStates::releaseLock() {
    try {
        Execute(db_, "DELETE FROM service_lock");
        // False when no lock row was there to delete.
        return sqlite3_changes(db_) == 1;
    } catch (const SqliteFailure&) {
        return false;
    }
}

} // namespace platform
