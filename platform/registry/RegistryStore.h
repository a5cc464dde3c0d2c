#pragma once
// The SQLite side of the registry: the connection, its schema, the fixed keys every machine
// has, the prepared statements of the key operations, and transaction scopes.
//
// Schema: keys(id, parent, name, name_folded, last_write) with the two hive roots
// HKEY_LOCAL_MACHINE and HKEY_USERS at parent 0; key_values(key, name, name_folded, type,
// data) whose rowid order is the values' creation order (an update in place keeps the rowid,
// so replacing a value keeps its position). Key ids are never reused (AUTOINCREMENT), so a
// handle to a deleted key can never reach a newer key of the same id.
#include "platform/registry/SqliteStatement.h"

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <utility>

namespace platform::registry_detail {

// FILETIME of now: 100 ns units since 1601-01-01 UTC.
int64_t CurrentFileTime();

// The open database with its schema; first member of the store, so that it outlives the
// statements prepared on it.
struct Connection {
    explicit Connection(const std::string& path);
    ~Connection();
    sqlite3* db = nullptr;
};

class RegistryStore {
    Connection connection_;

public:
    RegistryStore(const std::string& path, const std::string& userSid); // throws SqliteFailure
    ~RegistryStore();
    RegistryStore(const RegistryStore&) = delete;
    RegistryStore& operator=(const RegistryStore&) = delete;

    sqlite3* db() const { return connection_.db; }

    // The fixed keys.
    int64_t machineHive = 0;   // HKEY_LOCAL_MACHINE
    int64_t usersHive = 0;     // HKEY_USERS
    int64_t userHive = 0;      // HKEY_USERS\<sid>, shown as HKEY_CURRENT_USER
    int64_t classesKey = 0;    // HKLM\SOFTWARE\Classes, shown as HKEY_CLASSES_ROOT
    int64_t currentConfig = 0; // HKLM\SYSTEM\CurrentControlSet\Hardware Profiles\Current
    std::string userSidFolded;

    // Keys that can never be deleted: the hives, their direct subkeys, and the keys the views
    // show with every key on their way.
    bool isPinned(int64_t id, int64_t parent) const;
    // Keys whose subtree holds a pinned key (so the subtree can never be deleted as a whole).
    bool holdsPinnedKey(int64_t id) const { return pinnedAncestors_.count(id) != 0; }

    // Changes when this or another connection changed the registry: a cache made at one
    // version is valid while the version stays.
    std::pair<int64_t, uint64_t> version();
    void noteLocalWrite() { ++localWrites_; }

    int batchDepth = 0; // open Registry::Batch objects on this connection

    // Inside a batch, values written one after another to one key store the key's last write
    // time once: the first write stores it, the later ones only move it here, and it is stored
    // before any other operation, a read of key facts, a savepoint or the commit.
    struct PendingTouch {
        int64_t key = 0;
        int64_t time = 0;
        bool stored = true; // `time` is what the key row holds
    };
    std::optional<PendingTouch> pendingTouch;
    // Stores a pending time (within the open transaction; dropped when there is none).
    void settleTouch();

    Statement findChild;           // ?1 parent, ?2 folded name -> id
    Statement insertKey;           // ?1 parent, ?2 name, ?3 folded, ?4 time
    Statement touchKey;            // ?1 id, ?2 time; no change when the key is gone
    Statement keyParent;           // ?1 id -> parent
    Statement hasSubKeys;          // ?1 id -> a row when it has one
    Statement deleteKeyRow;        // ?1 id
    Statement upsertValue;         // ?1 key, ?2 name, ?3 folded, ?4 type, ?5 data
    Statement queryValue;          // ?1 key, ?2 folded -> type, data, name
    Statement deleteValue;         // ?1 key, ?2 folded
    Statement listSubKeys;         // ?1 key -> names in Windows order
    Statement listValues;          // ?1 key -> rowid, name, type, size in creation order
    Statement valueByRow;          // ?1 rowid, ?2 key -> type, data
    Statement valuesInOrder;       // ?1 key -> name, type, data in creation order
    Statement keyInfo;             // ?1 key -> last_write, subkey count and longest name
    Statement valueInfo;           // ?1 key -> value count, longest name, longest data
    Statement deleteSubtreeValues; // ?1 key: values of the key and of every key below it
    Statement deleteSubtreeKeys;   // ?1 key: every key below it
    Statement deleteKeyValues;     // ?1 key: the key's own values
    Statement beginWrite, commit, rollback;
    Statement savepoint, release, rollbackToSavepoint;

private:
    Statement dataVersion_;
    uint64_t localWrites_ = 0;
    std::set<int64_t> pinnedAncestors_;

    int64_t fixedKey(int64_t parent, const char* name, bool create);
    bool resolveFixedKeys(const std::string& userSid, bool create);
};

// One write operation's transaction. Outside a batch it begins an IMMEDIATE transaction, so it
// waits for the writer lock rather than failing on an upgrade; inside a batch it uses the
// batch's transaction, with a savepoint when `atomicInBatch`, so that an operation of several
// statements that fails leaves nothing half done. Reads need no scope: each is one statement.
class WriteScope {
public:
    // `continuesTouch`: the operation writes to the key of the pending touch, which it keeps.
    explicit WriteScope(RegistryStore& store, bool atomicInBatch = false,
                        bool continuesTouch = false);
    ~WriteScope();
    WriteScope(const WriteScope&) = delete;
    WriteScope& operator=(const WriteScope&) = delete;
    void commit();

private:
    RegistryStore& store_;
    enum class Kind { None, Transaction, Savepoint } kind_ = Kind::None;
    bool done_ = false;
};

} // namespace platform::registry_detail
