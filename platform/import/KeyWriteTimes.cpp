/*
 * note() gathers path and time pairs in order. store() opens the registry's SQLite database
 * directly and, in one IMMEDIATE transaction, resolves each path component by component through
 * the keys table by parent id and folded name, then updates last_write. The RAII wrappers finalize
 * the statements and close the handle on every exit, throws included; a throw before COMMIT leaves
 * the transaction uncommitted, and closing rolls it back.
 */
#include "platform/import/KeyWriteTimes.h"

#include "platform/import/ImportError.h"
#include "platform/registry/RegistryNames.h"

#include <sqlite3.h>
#include <unordered_map>

namespace platform {
namespace {

struct Database {
    sqlite3* db = nullptr;
    ~Database() { sqlite3_close(db); }
};

struct Statement {
    sqlite3_stmt* statement = nullptr;
    ~Statement() { sqlite3_finalize(statement); }
};

} // namespace

void KeyWriteTimes::note(std::string fullPath, int64_t fileTime) {
    // Times of zero or below are dropped.
    if (fileTime > 0)
        times_.emplace_back(std::move(fullPath), fileTime);
}

void KeyWriteTimes::store(const std::string& databasePath) const {
    Database database;
    const auto fail = [&](const char* what) {
        throw EImportError(databasePath + ": cannot " + what + ": " +
                           (database.db ? sqlite3_errmsg(database.db) : "out of memory"));
    };
    // No SQLITE_OPEN_CREATE flag is passed, so the database must already exist.
    if (sqlite3_open_v2(databasePath.c_str(), &database.db, SQLITE_OPEN_READWRITE, nullptr) !=
        SQLITE_OK)
        fail("open");
    sqlite3_busy_timeout(database.db, 10000);
    Statement find, update;
    if (sqlite3_prepare_v2(database.db, "SELECT id FROM keys WHERE parent=?1 AND name_folded=?2",
                           -1, &find.statement, nullptr) != SQLITE_OK ||
        sqlite3_prepare_v2(database.db, "UPDATE keys SET last_write=?2 WHERE id=?1", -1,
                           &update.statement, nullptr) != SQLITE_OK)
        fail("read the keys");
    // IMMEDIATE takes the write lock up front. The busy timeout above lets it wait up to 10
    // seconds for other connections.
    if (sqlite3_exec(database.db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK)
        fail("begin a transaction");

    // Key ids by folded path, so that each key costs one lookup below its parent.
    std::unordered_map<std::string, int64_t> ids;
    const auto lookup = [&](int64_t parent, const std::string& folded) -> int64_t {
        sqlite3_reset(find.statement);
        sqlite3_bind_int64(find.statement, 1, parent);
        sqlite3_bind_blob(find.statement, 2, folded.data(), int(folded.size()), SQLITE_STATIC);
        // The query answers 0 when no row matches, which ends the walk. Top-level names are looked
        // up with parent 0.
        return sqlite3_step(find.statement) == SQLITE_ROW ? sqlite3_column_int64(find.statement, 0)
                                                          : 0;
    };
    for (const auto& [path, time] : times_) {
        int64_t id = 0;
        std::string prefix;
        size_t at = 0;
        while (at <= path.size()) {
            size_t end = path.find('\\', at);
            if (end == std::string::npos)
                end = path.size();
            const std::string folded = registry_detail::FoldedName(path.substr(at, end - at));
            at = end + 1;
            // The cache key is the folded components, each followed by a NUL. Keys under the same
            // parent therefore reuse its id, and a miss is cached as 0, so the database is asked
            // only once.
            prefix += folded;
            prefix += '\0';
            const auto known = ids.find(prefix);
            id = known != ids.end() ? known->second : (ids[prefix] = lookup(id, folded));
            if (id == 0)
                break;
        }
        // Paths whose key is not in the database are passed over.
        if (id == 0)
            continue;
        sqlite3_reset(update.statement);
        sqlite3_bind_int64(update.statement, 1, id);
        sqlite3_bind_int64(update.statement, 2, time);
        if (sqlite3_step(update.statement) != SQLITE_DONE)
            fail("store the key times");
    }
    if (sqlite3_exec(database.db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
        fail("store the key times");
}

} // namespace platform
