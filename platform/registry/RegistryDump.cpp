#include "platform/registry/RegistryDump.h"

#include <cstdint>
#include <sqlite3.h>
#include <stdexcept>
#include <unordered_map>
#include <vector>

namespace platform {
namespace {

// Both tables in their stored order, without a join or a sort: the key paths are put together in
// memory. Both reads run in one read transaction.
constexpr const char* kKeysSql = "SELECT id, parent, name FROM keys";
constexpr const char* kValuesSql = "SELECT key, name, type, data FROM key_values";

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

struct Statement {
    sqlite3_stmt* statement = nullptr;
    ~Statement() { sqlite3_finalize(statement); }
};

struct KeyRow {
    int64_t parent = 0;
    std::string name;
    std::string path; // once known
    int state = 0;    // 0 not visited, 1 being visited, 2 done (path empty: not under a root)
};

// The full path of key `id`, its parents' first; empty for a key no root leads to (its parent
// is missing, or the parents form a loop).
const std::string& KeyPath(std::unordered_map<int64_t, KeyRow>& keys, int64_t id,
                           const RegistryDumpVisitor& visitor) {
    static const std::string kNone;
    const auto found = keys.find(id);
    if (found == keys.end())
        return kNone;
    KeyRow& row = found->second;
    if (row.state != 0)
        return row.path; // done, or a loop (still empty)
    row.state = 1;
    if (row.parent == 0) {
        row.path = row.name;
    } else if (const std::string& parent = KeyPath(keys, row.parent, visitor); !parent.empty()) {
        row.path = parent + '\\' + row.name;
    }
    row.state = 2;
    if (!row.path.empty() && visitor.key)
        visitor.key(row.path);
    return row.path;
}

} // namespace

void DumpRegistry(const std::string& databasePath, const RegistryDumpVisitor& visitor) {
    Database database;
    if (sqlite3_open_v2(databasePath.c_str(), &database.db,
                        SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK)
        Fail(database.db, "cannot open " + databasePath);
    sqlite3_busy_timeout(database.db, 5000);
    if (sqlite3_exec(database.db, "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK)
        Fail(database.db, "cannot read " + databasePath);

    std::unordered_map<int64_t, KeyRow> keys;
    std::vector<int64_t> order;
    {
        Statement keyRows;
        if (sqlite3_prepare_v2(database.db, kKeysSql, -1, &keyRows.statement, nullptr) != SQLITE_OK)
            Fail(database.db, "cannot read " + databasePath);
        int rc;
        while ((rc = sqlite3_step(keyRows.statement)) == SQLITE_ROW) {
            const int64_t id = sqlite3_column_int64(keyRows.statement, 0);
            keys[id] = KeyRow{sqlite3_column_int64(keyRows.statement, 1),
                              std::string(Column(keyRows.statement, 2)),
                              {},
                              0};
            order.push_back(id);
        }
        if (rc != SQLITE_DONE)
            Fail(database.db, "cannot read " + databasePath);
    }
    for (const int64_t id : order)
        KeyPath(keys, id, visitor);

    Statement valueRows;
    if (sqlite3_prepare_v2(database.db, kValuesSql, -1, &valueRows.statement, nullptr) != SQLITE_OK)
        Fail(database.db, "cannot read " + databasePath);
    int rc;
    int64_t lastKey = 0;
    const std::string* lastPath = nullptr;
    while ((rc = sqlite3_step(valueRows.statement)) == SQLITE_ROW) {
        const int64_t key = sqlite3_column_int64(valueRows.statement, 0);
        if (!lastPath || key != lastKey) {
            const auto found = keys.find(key);
            lastPath = found == keys.end() ? nullptr : &found->second.path;
            lastKey = key;
            if (!lastPath)
                continue;
        }
        if (lastPath->empty() || !visitor.value)
            continue; // a value of a key that no root leads to
        visitor.value(*lastPath, Column(valueRows.statement, 1),
                      static_cast<uint32_t>(sqlite3_column_int64(valueRows.statement, 2)),
                      Column(valueRows.statement, 3));
    }
    if (rc != SQLITE_DONE)
        Fail(database.db, "cannot read " + databasePath);
    sqlite3_exec(database.db, "COMMIT", nullptr, nullptr, nullptr);
}

} // namespace platform
