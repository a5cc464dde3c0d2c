/*
 * Opens the SQLite file that holds the registry, creates its two tables on first use, prepares
 * every statement the key operations run, and finds or creates the fixed keys at construction.
 * Connection is the store's first member, so every Statement is prepared on a handle that is
 * already open. WriteScope wraps one write: outside a batch it begins an IMMEDIATE transaction,
 * and inside one it joins the batch's transaction, optionally under the one named savepoint, after
 * storing any pending last-write time. Each scope counts as a local write on entry and again on
 * rollback, so version() moves even for a write that failed.
 */
#include "platform/registry/RegistryStore.h"

#include "common/FileTime.h"
#include "platform/registry/RegistryNames.h"

#include <chrono>
#include <sqlite3.h>

namespace platform::registry_detail {

namespace {

// An editor and a command-line tool may work on one machine at once; a writer waits this
// long for the other's transaction before the operation fails.
constexpr int kBusyTimeoutMs = 10000;

// Both tables are unique on their owner plus name_folded, so two names that fold alike collide;
// key_values declares no primary key, so its implicit rowid is what listValues and valuesInOrder
// sort by.
constexpr const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS keys(
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    parent INTEGER NOT NULL,
    name TEXT NOT NULL,
    name_folded BLOB NOT NULL,
    last_write INTEGER NOT NULL);
CREATE UNIQUE INDEX IF NOT EXISTS keys_by_name ON keys(parent, name_folded);
CREATE TABLE IF NOT EXISTS key_values(
    key INTEGER NOT NULL,
    name TEXT NOT NULL,
    name_folded BLOB NOT NULL,
    type INTEGER NOT NULL,
    data BLOB NOT NULL);
CREATE UNIQUE INDEX IF NOT EXISTS key_values_by_name ON key_values(key, name_folded);
)sql";

// Collects every descendant of ?1 but not ?1 itself: the seed rows are the children of ?1, and
// each round adds the children of rows already found. With keys 1→2→3, ?1=1 gives {2, 3}. Callers
// append the DELETE that reads tree.
constexpr const char* kSubtree = "WITH RECURSIVE tree(id) AS (SELECT id FROM keys WHERE parent=?1 "
                                 "UNION ALL SELECT k.id FROM keys k JOIN tree t ON k.parent=t.id) ";

// Only key_values is probed; it is the last table the schema creates, and the schema runs in one
// transaction, so finding it means the whole schema is present.
bool tableExists(sqlite3* db) {
    Statement query(db, "SELECT 1 FROM sqlite_master WHERE type='table' AND name='key_values'");
    return query.step();
}

} // namespace

// The count since the Unix epoch is taken in nanoseconds and divided by 100 into FILETIME ticks,
// dropping any remainder, then shifted by the Unix epoch's own FILETIME value.
int64_t CurrentFileTime() {
    using namespace std::chrono;
    const auto sinceUnixEpoch = system_clock::now().time_since_epoch();
    return kUnixEpochAsFileTime + duration_cast<nanoseconds>(sinceUnixEpoch).count() / 100;
}

// NOMUTEX opens the handle without SQLite's per-connection mutex, so one Connection must not be
// used from several threads at once.
Connection::Connection(const std::string& path) {
    const int rc =
        sqlite3_open_v2(path.c_str(), &db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    try {
        // sqlite3_open_v2 can hand back a handle even when it fails, so the message is read from
        // it and the outer catch closes it.
        if (rc != SQLITE_OK)
            ThrowSqliteFailure(db, rc);
        // With extended codes on, every SqliteFailure carries an extended code; WinErrorFromSqlite
        // masks it down to the primary one.
        sqlite3_extended_result_codes(db, 1);
        sqlite3_busy_timeout(db, kBusyTimeoutMs);
        // WAL lets readers go on while the other process writes; the busy timeout covers only
        // contention between writers.
        Execute(db, "PRAGMA journal_mode=WAL");
        // In WAL mode NORMAL keeps the database consistent after a crash of the process or the
        // computer; only the last commits before a power loss may be missing.
        Execute(db, "PRAGMA synchronous=NORMAL");
        // BEGIN IMMEDIATE takes the write lock before any table is created, so two processes
        // opening a new file at once run one after the other; IF NOT EXISTS makes the second run
        // change nothing.
        if (!tableExists(db)) {
            Execute(db, "BEGIN IMMEDIATE");
            try {
                Execute(db, kSchema);
                Execute(db, "COMMIT");
            } catch (...) {
                // The ROLLBACK's own result is ignored so that the original failure is the one
                // rethrown.
                sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
                throw;
            }
        }
    } catch (...) {
        // A constructor that throws gets no destructor call, so the handle is closed here and
        // nulled before the failure leaves.
        sqlite3_close(db);
        db = nullptr;
        throw;
    }
}

Connection::~Connection() {
    sqlite3_close(db);
}

// Members are built in declaration order with connection_ first, so db() is valid for every
// prepare; a prepare that throws destroys the statements already built and then the connection. A
// first lookup pass runs without a lock, and only when a fixed key is missing does a second pass
// create it inside a write transaction.
RegistryStore::RegistryStore(const std::string& path, const std::string& userSid)
    : connection_(path), findChild(db(), "SELECT id FROM keys WHERE parent=?1 AND name_folded=?2"),
      insertKey(db(), "INSERT INTO keys(parent, name, name_folded, last_write) "
                      "VALUES(?1, ?2, ?3, ?4)"),
      touchKey(db(), "UPDATE keys SET last_write=?2 WHERE id=?1"),
      keyParent(db(), "SELECT parent FROM keys WHERE id=?1"),
      hasSubKeys(db(), "SELECT 1 FROM keys WHERE parent=?1 LIMIT 1"),
      deleteKeyRow(db(), "DELETE FROM keys WHERE id=?1"),
      upsertValue(db(), "INSERT INTO key_values(key, name, name_folded, type, data) "
                        "VALUES(?1, ?2, ?3, ?4, ?5) ON CONFLICT(key, name_folded) "
                        "DO UPDATE SET type=excluded.type, data=excluded.data"),
      queryValue(db(), "SELECT type, data, name FROM key_values WHERE key=?1 AND name_folded=?2"),
      deleteValue(db(), "DELETE FROM key_values WHERE key=?1 AND name_folded=?2"),
      listSubKeys(db(), "SELECT name FROM keys WHERE parent=?1 ORDER BY name_folded"),
      listValues(db(), "SELECT rowid, name, type, length(data) FROM key_values WHERE key=?1 "
                       "ORDER BY rowid"),
      valueByRow(db(), "SELECT type, data FROM key_values WHERE rowid=?1 AND key=?2"),
      valuesInOrder(db(), "SELECT name, type, data FROM key_values WHERE key=?1 ORDER BY rowid"),
      keyInfo(db(), "SELECT k.last_write, "
                    "(SELECT count(*) FROM keys c WHERE c.parent=k.id), "
                    "(SELECT ifnull(max(length(c.name_folded)), 0) / 2 FROM keys c "
                    "WHERE c.parent=k.id) FROM keys k WHERE k.id=?1"),
      valueInfo(db(), "SELECT count(*), ifnull(max(length(name_folded)), 0) / 2, "
                      "ifnull(max(length(data)), 0) FROM key_values WHERE key=?1"),
      deleteSubtreeValues(db(),
                          (std::string(kSubtree) +
                           "DELETE FROM key_values WHERE key=?1 OR key IN (SELECT id FROM tree)")
                              .c_str()),
      deleteSubtreeKeys(
          db(),
          (std::string(kSubtree) + "DELETE FROM keys WHERE id IN (SELECT id FROM tree)").c_str()),
      deleteKeyValues(db(), "DELETE FROM key_values WHERE key=?1"),
      beginWrite(db(), "BEGIN IMMEDIATE"), commit(db(), "COMMIT"), rollback(db(), "ROLLBACK"),
      savepoint(db(), "SAVEPOINT registry_operation"), release(db(), "RELEASE registry_operation"),
      rollbackToSavepoint(db(), "ROLLBACK TO registry_operation"),
      dataVersion_(db(), "PRAGMA data_version") {
    // Most opens find the fixed keys present and need no writer lock.
    if (!resolveFixedKeys(userSid, false)) {
        // batchDepth is still 0 here, so this scope begins an IMMEDIATE transaction; under that
        // lock the second pass finds any key another process created meanwhile and inserts only
        // those still missing.
        WriteScope scope(*this);
        resolveFixedKeys(userSid, true);
        scope.commit();
    }
}

RegistryStore::~RegistryStore() = default;

// Looks the name up under parent by its folded form. When the key is absent it returns 0 if not
// creating; otherwise it inserts a row stamped with the current time and returns the new rowid,
// which is the key's id.
int64_t RegistryStore::fixedKey(int64_t parent, const char* name, bool create) {
    const std::string folded = FoldedName(name);
    {
        // The inner block resets findChild before the insert runs, so the two statements never
        // overlap.
        StatementUse find(findChild);
        find->bind(1, parent).bindBlob(2, folded);
        if (find->step())
            return find->columnInt(0);
    }
    if (!create)
        return 0;
    StatementUse insert(insertKey);
    insert->bind(1, parent).bindText(2, name).bindBlob(3, folded).bind(4, CurrentFileTime());
    insert->run();
    return sqlite3_last_insert_rowid(db());
}

bool RegistryStore::resolveFixedKeys(const std::string& userSid, bool create) {
    // A key below a missing key is missing too (only possible when not creating).
    auto child = [&](int64_t parent, const char* name) {
        return parent ? fixedKey(parent, name, create) : 0;
    };
    // The hive roots are looked up directly at parent 0, because child() would answer 0 for a zero
    // parent.
    machineHive = fixedKey(0, "HKEY_LOCAL_MACHINE", create);
    usersHive = fixedKey(0, "HKEY_USERS", create);
    const int64_t software = child(machineHive, "SOFTWARE");
    const int64_t system = child(machineHive, "SYSTEM");
    classesKey = child(software, "Classes");
    const int64_t controlSet = child(system, "CurrentControlSet");
    const int64_t profiles = child(controlSet, "Hardware Profiles");
    currentConfig = child(profiles, "Current");
    const int64_t defaultHive = child(usersHive, ".DEFAULT");
    // Without a user SID, HKEY_CURRENT_USER shows the default user's hive.
    userHive = userSid.empty() ? defaultHive : child(usersHive, userSid.c_str());
    userSidFolded = FoldedName(userSid.empty() ? ".DEFAULT" : userSid);
    pinnedAncestors_ = {machineHive, usersHive, software, system, controlSet, profiles};
    // With an empty SID, userHive is defaultHive, so the check still asks only for the default
    // hive.
    return classesKey && currentConfig && userHive && defaultHive;
}

// Pins keys at parent 0 (the hives), every direct child of a hive, the two view keys and their
// ancestors. HKLM\SOFTWARE is pinned because its parent is machineHive; HKLM\SOFTWARE\Foo is not,
// since its parent is software.
bool RegistryStore::isPinned(int64_t id, int64_t parent) const {
    return parent == 0 || parent == machineHive || parent == usersHive || id == classesKey ||
           id == currentConfig || pinnedAncestors_.count(id) != 0;
}

std::pair<int64_t, uint64_t> RegistryStore::version() {
    StatementUse query(dataVersion_);
    query->step();
    return {query->columnInt(0), localWrites_};
}

// The pending touch is cleared before the UPDATE, so an UPDATE that throws does not leave it
// pending. Autocommit mode means no transaction is open, and the time is then dropped.
void RegistryStore::settleTouch() {
    if (!pendingTouch)
        return;
    const PendingTouch pending = *pendingTouch;
    pendingTouch.reset();
    if (pending.stored || sqlite3_get_autocommit(db()))
        return; // stored already, or the transaction it belonged to is gone
    StatementUse(touchKey)->bind(1, pending.key).bind(2, pending.time).run();
}

WriteScope::WriteScope(RegistryStore& store, bool atomicInBatch, bool continuesTouch)
    : store_(store) {
    if (store.batchDepth > 0) {
        // A failure that made SQLite roll the batch back must not let later operations of
        // the batch commit one by one.
        if (sqlite3_get_autocommit(store.db()))
            throw SqliteFailure{SQLITE_ABORT, "the batch's transaction was rolled back"};
        if (!continuesTouch)
            store.settleTouch();
        // Without a savepoint, kind_ stays None and the statements of this operation join the
        // batch's transaction with nothing of their own to undo.
        if (atomicInBatch) {
            StatementUse(store.savepoint)->run();
            kind_ = Kind::Savepoint;
        }
    } else {
        StatementUse(store.beginWrite)->run();
        kind_ = Kind::Transaction;
    }
    // The write is counted on entry, so even a scope that later fails invalidates caches made
    // before it.
    store.noteLocalWrite();
}

// Kind::None needs nothing here, since the batch commits later. If COMMIT or RELEASE throws, done_
// stays false and the destructor rolls back.
void WriteScope::commit() {
    if (kind_ == Kind::Transaction)
        StatementUse(store_.commit)->run();
    else if (kind_ == Kind::Savepoint)
        StatementUse(store_.release)->run();
    done_ = true;
}

WriteScope::~WriteScope() {
    if (done_ || kind_ == Kind::None)
        return;
    try {
        if (kind_ == Kind::Transaction) {
            StatementUse(store_.rollback)->run();
        } else {
            // The savepoint rollback below also undoes the pending touch, so its record has to go
            // too.
            store_.pendingTouch.reset(); // begun after the savepoint: rolled back with it
            StatementUse(store_.rollbackToSavepoint)->run();
            // ROLLBACK TO leaves the savepoint on the stack, so RELEASE removes it and the batch's
            // transaction continues.
            StatementUse(store_.release)->run();
        }
    } catch (const SqliteFailure&) {
        // Nothing more can be done; SQLite discards an unfinished transaction itself.
    }
    // Counted again so that a cache made while the failed scope was open is not taken as valid.
    store_.noteLocalWrite();
}

} // namespace platform::registry_detail
