#include "platform/registry/RegistryDump.h"

#include <sqlite3.h>
#include <stdexcept>

namespace platform {
namespace {

// Keys with their full paths (parents before children, as the recursion yields them), then each
// key's values in creation order; a key without values gives one row with a NULL name.
constexpr const char* kDumpSql =
    "WITH RECURSIVE tree(id, path) AS ("
    " SELECT id, name FROM keys WHERE parent=0"
    " UNION ALL SELECT k.id, t.path || '\\' || k.name FROM keys k JOIN tree t ON k.parent=t.id)"
    " SELECT t.path, v.name, v.type, v.data FROM tree t"
    " LEFT JOIN key_values v ON v.key=t.id ORDER BY t.id, v.rowid";

struct Database {
    sqlite3* db = nullptr;
    ~Database() { sqlite3_close(db); }
};

[[noreturn]] void Fail(sqlite3* db, const std::string& what) {
    throw std::runtime_error(what + ": " + (db ? sqlite3_errmsg(db) : "out of memory"));
}

std::string_view Column(sqlite3_stmt* statement, int column) {
    const auto* bytes = static_cast<const char*>(sqlite3_column_blob(statement, column));
    return {bytes ? bytes : "", static_cast<size_t>(sqlite3_column_bytes(statement, column))};
}

} // namespace

void DumpRegistry(const std::string& databasePath, const RegistryDumpVisitor& visitor) {
    Database database;
    if (sqlite3_open_v2(databasePath.c_str(), &database.db,
                        SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK)
        Fail(database.db, "cannot open " + databasePath);
    sqlite3_busy_timeout(database.db, 5000);
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(database.db, kDumpSql, -1, &statement, nullptr) != SQLITE_OK)
        Fail(database.db, "cannot read " + databasePath);
    std::string lastKey;
    bool first = true;
    int rc;
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
        const std::string_view path = Column(statement, 0);
        if (first || path != lastKey) {
            lastKey.assign(path);
            first = false;
            if (visitor.key)
                visitor.key(lastKey);
        }
        if (sqlite3_column_type(statement, 1) != SQLITE_NULL && visitor.value)
            visitor.value(lastKey, Column(statement, 1),
                          static_cast<uint32_t>(sqlite3_column_int64(statement, 2)),
                          Column(statement, 3));
    }
    sqlite3_finalize(statement);
    if (rc != SQLITE_DONE)
        Fail(database.db, "cannot read " + databasePath);
}

} // namespace platform
