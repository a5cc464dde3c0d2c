/*
 * Opens the SQLite store behind a Registry, turns each predefined root handle into a RegKey on the
 * store's key id, and gives the key operations from that root. Batch wraps a group of operations
 * in a transaction, or in a savepoint when another batch is already open. Batch and the store
 * share the store's batchDepth, pendingTouch and local-write notes. Copies made by withFullRights
 * share this object's change guard.
 */
#include "platform/registry/Registry.h"

#include "platform/errors/WinError.h"
#include "platform/registry/RegistryStore.h"

#include <sqlite3.h>

namespace platform {

using registry_detail::RegistryStore;
using registry_detail::SqliteFailure;
using registry_detail::WinErrorFromSqlite;

Registry::Registry(std::string dbPath, RegistryIdentity identity)
    : dbPath_(std::move(dbPath)), identity_(std::move(identity)) {
    try {
        store_ = std::make_unique<RegistryStore>(dbPath_, identity_.userSid);
    } catch (const SqliteFailure& failure) {
        throw ERegistryStoreError("Cannot open the registry " + dbPath_ + ": " + failure.message,
                                  WinErrorFromSqlite(failure.code));
    }
}

Registry::~Registry() = default;

std::unique_ptr<Registry> Registry::withFullRights() const {
    // The copy opens its own store on the same file and takes the same user SID with elevation
    // set.
    auto copy = std::make_unique<Registry>(dbPath_, RegistryIdentity{identity_.userSid, true});
    // The copy shares the guard's storage, so a later setChangeGuard on either object applies to
    // both.
    copy->guard_ = guard_;
    return copy;
}

RegKey Registry::root(uint32_t rootKey) {
    const RegistryStore& store = *store_;
    int64_t id = 0;
    bool inUserHive = false;
    switch (rootKey) {
    case HKEY_CLASSES_ROOT:
        id = store.classesKey;
        break;
    case HKEY_CURRENT_USER:
        id = store.userHive;
        inUserHive = true;
        break;
    case HKEY_LOCAL_MACHINE:
        id = store.machineHive;
        break;
    case HKEY_USERS:
        id = store.usersHive;
        break;
    case HKEY_CURRENT_CONFIG:
        id = store.currentConfig;
        break;
    // These two roots are open keys that keep key id 0, unlike an unknown number, which gives a
    // closed key.
    case HKEY_PERFORMANCE_DATA:
    case HKEY_DYN_DATA:
        break;
    default:
        return RegKey();
    }
    // Only elevation or the user's own hive allows writing: a non-elevated HKEY_LOCAL_MACHINE
    // handle gets KEY_READ, and HKEY_CURRENT_USER gets KEY_ALL_ACCESS.
    const bool mayWrite = identity_.elevated || inUserHive;
    return RegKey(this, id, rootKey, mayWrite ? KEY_ALL_ACCESS : KEY_READ, inUserHive, true,
                  std::string(RootKeyLongName(rootKey)));
}

uint32_t Registry::openKey(uint32_t rootKey, std::string_view subKey, uint32_t access,
                           RegKey& result) {
    return root(rootKey).openKey(subKey, access, result);
}

uint32_t Registry::createKey(uint32_t rootKey, std::string_view subKey, uint32_t access,
                             RegKey& result, bool* existed) {
    return root(rootKey).createKey(subKey, access, result, existed);
}

uint32_t Registry::deleteKey(uint32_t rootKey, std::string_view subKey) {
    return root(rootKey).deleteKey(subKey);
}

uint32_t Registry::deleteTree(uint32_t rootKey, std::string_view subKey) {
    return root(rootKey).deleteTree(subKey);
}

Registry::Batch::Batch(Registry& registry)
    : store_(*registry.store_), outermost_(store_.batchDepth == 0) {
    try {
        if (outermost_) {
            registry_detail::StatementUse(store_.beginWrite)->run();
        } else {
            store_.settleTouch();
            registry_detail::Execute(store_.db(), "SAVEPOINT registry_batch");
        }
    } catch (const SqliteFailure& failure) {
        throw ERegistryStoreError("Cannot begin a registry batch: " + failure.message,
                                  WinErrorFromSqlite(failure.code));
    }
    // The depth grows only after the begin succeeded; a throwing constructor runs no destructor,
    // so a failed begin leaves the depth unchanged.
    ++store_.batchDepth;
    store_.noteLocalWrite();
}

uint32_t Registry::Batch::commit() {
    // A second commit() does nothing and reports success.
    if (done_)
        return ERROR_SUCCESS;
    // SQLite rolls a transaction back by itself after some failures (a full disk); the
    // operations after that must not be reported as committed.
    if (sqlite3_get_autocommit(store_.db()))
        return ERROR_REGISTRY_IO_FAILED;
    try {
        store_.settleTouch();
        if (outermost_)
            registry_detail::StatementUse(store_.commit)->run();
        else
            registry_detail::Execute(store_.db(), "RELEASE registry_batch");
    } catch (const SqliteFailure& failure) {
        // done_ stays false here, so the destructor's rollback still runs.
        return WinErrorFromSqlite(failure.code); // the destructor rolls back
    }
    done_ = true;
    return ERROR_SUCCESS;
}

Registry::Batch::~Batch() {
    // The depth drops whether or not the batch committed, keeping batchDepth equal to the number
    // of live batches.
    --store_.batchDepth;
    if (done_)
        return;
    store_.pendingTouch.reset(); // rolled back with the batch
    store_.noteLocalWrite();
    // When SQLite has already rolled the transaction back itself, no transaction is open and a
    // ROLLBACK would only fail.
    if (sqlite3_get_autocommit(store_.db()))
        return;
    if (outermost_) {
        sqlite3_exec(store_.db(), "ROLLBACK", nullptr, nullptr, nullptr);
    } else {
        // ROLLBACK TO undoes the inner changes but keeps the savepoint open; RELEASE then removes
        // it, and the outer transaction goes on.
        sqlite3_exec(store_.db(), "ROLLBACK TO registry_batch; RELEASE registry_batch", nullptr,
                     nullptr, nullptr);
    }
}

} // namespace platform
