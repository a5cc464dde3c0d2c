#include "platform/registry/RegistryChangeWatch.h"

#include <sqlite3.h>
#include <stdexcept>

namespace platform {

RegistryChangeWatch::RegistryChangeWatch(const std::string& databasePath) {
    if (sqlite3_open_v2(databasePath.c_str(), &db_, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK) {
        const std::string message = db_ ? sqlite3_errmsg(db_) : "out of memory";
        sqlite3_close(db_);
        throw std::runtime_error("cannot open " + databasePath + ": " + message);
    }
    // A locked database is waited on for up to 5 s instead of failing at once.
    sqlite3_busy_timeout(db_, 5000);
    initial_ = version();
}

RegistryChangeWatch::~RegistryChangeWatch() {
    sqlite3_close(db_);
}

// SQLite's data version moves whenever another connection commits to the database.
int64_t RegistryChangeWatch::version() const {
    sqlite3_stmt* statement = nullptr;
    // -1 marks a failed prepare or step.
    int64_t value = -1;
    if (sqlite3_prepare_v2(db_, "PRAGMA data_version", -1, &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW)
        value = sqlite3_column_int64(statement, 0);
    sqlite3_finalize(statement);
    return value;
}

bool RegistryChangeWatch::changed() const {
    const int64_t now = version();
    // A version that cannot be read counts as a change, so a caller never skips a registry it
    // could not check.
    return now < 0 || now != initial_;
}

} // namespace platform
