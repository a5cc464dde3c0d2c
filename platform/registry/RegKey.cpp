/*
 * Implements registry key handles over a SQLite-backed store. Each handle holds a key row id, its
 * predefined root, the granted access mask, the path as opened, and flags for the user's own hive
 * and for predefined roots. Every public operation first checks the handle, then runs its store
 * work inside Guarded, which turns store exceptions and allocation failures into Windows codes.
 * Lookups walk folded, case-insensitive names one child at a time from the handle's key. Writes
 * open a WriteScope and commit only after every check has passed, and enumeration reads through a
 * per-handle Cache that is keyed by the store's version.
 */
#include "platform/registry/RegKey.h"

#include "platform/errors/WinError.h"
#include "platform/registry/Registry.h"
#include "platform/registry/RegistryNames.h"
#include "platform/registry/RegistryRights.h"
#include "platform/registry/RegistryStore.h"

#include <cstring>
#include <new>
#include <optional>
#include <sqlite3.h>
#include <vector>

namespace platform {

using namespace registry_detail;

// Enumeration by index would cost a query per index; the handle keeps the key's subkey names
// and value list instead, and reuses them while the store's version (changes by this and by
// other connections) stays the same. The version also proves that the key still exists.
struct RegKey::Cache {
    // The store version the subkey list was read at; empty until the first read.
    std::optional<std::pair<int64_t, uint64_t>> subKeysAt;
    std::vector<std::string> subKeys;
    // Also reset by enumValue when a cached row has vanished, which forces the next loadValueList
    // to read the list again.
    std::optional<std::pair<int64_t, uint64_t>> valuesAt;
    // The rowid lets enumValue read a value's type and data by row, without looking its name up
    // again.
    std::vector<std::pair<int64_t, std::string>> values; // rowid, name
};

namespace {

// Turns a failure of the store into the Windows code the operation answers.
template <class Operation> uint32_t Guarded(Operation&& operation) {
    try {
        return operation();
    } catch (const SqliteFailure& failure) {
        return WinErrorFromSqlite(failure.code);
    } catch (const std::bad_alloc&) {
        return ERROR_NOT_ENOUGH_MEMORY;
    }
}

// Reuses the parent query: a row for `id` is the proof that the key exists.
bool KeyExists(RegistryStore& store, int64_t id) {
    StatementUse query(store.keyParent);
    query->bind(1, id);
    return query->step();
}

// The folded name is matched as a blob, so "Software" and "SOFTWARE" find the same row.
std::optional<int64_t> FindChild(RegistryStore& store, int64_t parent, std::string_view name) {
    const std::string folded = FoldedName(name);
    StatementUse find(store.findChild);
    find->bind(1, parent).bindBlob(2, folded);
    if (!find->step())
        return std::nullopt;
    return find->columnInt(0);
}

// Follows `names` from `id` as far as keys exist; answers how many were found.
std::size_t Walk(RegistryStore& store, const std::vector<std::string_view>& names, int64_t& id) {
    // On return `id` is the deepest key found. For example, with names {"A","B","C"} where only A
    // exists, Walk answers 1 and `id` is A's row.
    std::size_t found = 0;
    for (; found < names.size(); ++found) {
        std::optional<int64_t> child = FindChild(store, id, names[found]);
        if (!child)
            break;
        id = *child;
    }
    return found;
}

// Stores now as the key's last write time; answers the time.
int64_t TouchKey(RegistryStore& store, int64_t id) {
    // It does not report whether a row was updated; setValue reads sqlite3_changes afterwards to
    // learn whether the key still exists.
    const int64_t now = CurrentFileTime();
    StatementUse touch(store.touchKey);
    touch->bind(1, id).bind(2, now);
    touch->run();
    return now;
}

// For example, "HKEY_CURRENT_USER" with {"Software","Vendor"} gives
// "HKEY_CURRENT_USER\Software\Vendor"; empty `names` leave the path as given.
std::string JoinPath(std::string path, const std::vector<std::string_view>& names) {
    for (std::string_view name : names)
        (path += '\\') += name;
    return path;
}

// The size rules of RegQueryValueEx and RegEnumValue for the caller's buffer.
uint32_t CopyToBuffer(const std::string& bytes, void* data, uint32_t* size) {
    // Example: with 10 bytes needed and *size 8, nothing is copied, *size becomes 10 and
    // ERROR_MORE_DATA is returned. With null `data`, the call only reports the size.
    const auto needed = static_cast<uint32_t>(bytes.size());
    if (!data) {
        if (size)
            *size = needed;
        return ERROR_SUCCESS;
    }
    if (!size)
        return ERROR_INVALID_PARAMETER;
    if (*size < needed) {
        *size = needed;
        return ERROR_MORE_DATA;
    }
    if (needed)
        std::memcpy(data, bytes.data(), needed);
    *size = needed;
    return ERROR_SUCCESS;
}

} // namespace

// This constructor is private. Registry (a friend) reaches it, as do openKey and createKey, which
// pass predefined false for every key they open.
RegKey::RegKey(Registry* registry, int64_t id, uint32_t root, uint32_t access, bool inUserHive,
               bool predefined, std::string path)
    : registry_(registry), id_(id), root_(root), access_(access), inUserHive_(inUserHive),
      predefined_(predefined), path_(std::move(path)) {}

// A default handle has a null registry_, so isOpen is false and checkHandle answers
// ERROR_INVALID_HANDLE.
RegKey::RegKey() = default;
RegKey::RegKey(RegKey&& other) noexcept = default;
RegKey& RegKey::operator=(RegKey&& other) noexcept = default;
RegKey::~RegKey() = default;

// Move-assigning a default handle also drops the enumeration cache.
void RegKey::close() {
    *this = RegKey();
}

// Checks run in order: a closed handle, then a predefined handle with no key (id 0), then the
// access rights. With neededAccess 0, only the first two checks apply; key creation and deletion
// pass 0 because they check the token instead.
uint32_t RegKey::checkHandle(uint32_t neededAccess) const {
    if (!registry_)
        return ERROR_INVALID_HANDLE;
    if (id_ == 0)
        return ERROR_BADKEY;
    if ((access_ & neededAccess) != neededAccess)
        return ERROR_ACCESS_DENIED;
    return ERROR_SUCCESS;
}

// An elevated identity may write anywhere; any other identity may write only inside its own hive.
bool RegKey::mayWrite(bool inUserHive) const {
    return registry_->identity().elevated || inUserHive;
}

// Only predefined HKEY_CLASSES_ROOT handles accept a leading backslash. When the walk stops short,
// the two errors are told apart: ERROR_KEY_DELETED if the handle's own key is gone, and
// ERROR_FILE_NOT_FOUND otherwise.
uint32_t RegKey::findKey(std::string_view subKey, int64_t& id, bool& inUserHive,
                         std::string& path) const {
    RegistryStore& store = *registry_->store_;
    std::vector<std::string_view> names;
    if (uint32_t rc = SplitSubKeyPath(subKey, predefined_ && root_ == HKEY_CLASSES_ROOT, names))
        return rc;
    id = id_;
    if (Walk(store, names, id) < names.size())
        return KeyExists(store, id_) ? ERROR_FILE_NOT_FOUND : ERROR_KEY_DELETED;
    // With an empty subKey the walk succeeds trivially, so the key's existence has to be checked
    // here.
    if (names.empty() && !KeyExists(store, id_))
        return ERROR_KEY_DELETED;
    // The flag is inherited from this handle, or gained when the walk starts at HKEY_USERS and the
    // first name matches the token's SID after folding.
    inUserHive = inUserHive_ || (id_ == store.usersHive && !names.empty() &&
                                 FoldedName(names.front()) == store.userSidFolded);
    path = JoinPath(path_, names);
    return ERROR_SUCCESS;
}

// `result` may be this same handle. On failure it is closed only when it is a different handle, so
// a failed reopen in place leaves the handle as it was.
uint32_t RegKey::openKey(std::string_view subKey, uint32_t access, RegKey& result) const {
    if (uint32_t rc = checkHandle(0))
        return rc;
    return Guarded([&]() -> uint32_t {
        int64_t id = 0;
        bool inUserHive = false;
        std::string path;
        uint32_t granted = 0;
        uint32_t rc = findKey(subKey, id, inUserHive, path);
        if (rc == ERROR_SUCCESS)
            rc = GrantKeyAccess(access, mayWrite(inUserHive), granted);
        if (rc != ERROR_SUCCESS) {
            if (&result != this)
                result.close();
            return rc;
        }
        result = RegKey(registry_, id, root_, granted, inUserHive, false, std::move(path));
        return ERROR_SUCCESS;
    });
}

// Both name validation and the rights grant happen before any store lookup. Each name's length is
// counted in UTF-16 units against kMaxKeyNameLength.
uint32_t RegKey::createKey(std::string_view subKey, uint32_t access, RegKey& result,
                           bool* existed) const {
    if (uint32_t rc = checkHandle(0))
        return rc;
    return Guarded([&]() -> uint32_t {
        RegistryStore& store = *registry_->store_;
        std::vector<std::string_view> names;
        uint32_t rc = SplitSubKeyPath(subKey, predefined_ && root_ == HKEY_CLASSES_ROOT, names);
        for (std::string_view name : names) {
            if (rc == ERROR_SUCCESS && Utf16Length(name) > kMaxKeyNameLength)
                rc = ERROR_INVALID_PARAMETER;
        }
        const bool inUserHive = inUserHive_ || (id_ == store.usersHive && !names.empty() &&
                                                FoldedName(names.front()) == store.userSidFolded);
        uint32_t granted = 0;
        if (rc == ERROR_SUCCESS)
            rc = GrantKeyAccess(access, mayWrite(inUserHive), granted);
        if (rc != ERROR_SUCCESS)
            return rc;

        int64_t id = id_;
        bool created = false;
        if (names.empty() && !KeyExists(store, id_))
            return ERROR_KEY_DELETED;
        // The first walk runs without the writer lock, so opening a key that already exists never
        // starts a write transaction.
        if (Walk(store, names, id) < names.size()) {
            // Something may be missing: look again under the writer lock and create it.
            WriteScope scope(store, true);
            // The walk restarts from the handle's key, because another connection may have created
            // or deleted keys between the unlocked walk and taking the lock.
            id = id_;
            const std::size_t found = Walk(store, names, id);
            if (!KeyExists(store, id_))
                return ERROR_KEY_DELETED;
            if (found < names.size()) {
                // The token and the change guard are consulted only when something must be
                // created, so createKey on an existing key needs no write permission beyond what
                // GrantKeyAccess grants.
                if (!mayWrite(inUserHive) || !registry_->allowsChange(JoinPath(path_, names)))
                    return ERROR_ACCESS_DENIED;
                // The deepest existing key gains a subkey, so its last write time changes. Every
                // key created below it gets the same `now` as its time.
                TouchKey(store, id);
                const int64_t now = CurrentFileTime();
                for (std::size_t i = found; i < names.size(); ++i) {
                    StatementUse insert(store.insertKey);
                    const std::string folded = FoldedName(names[i]);
                    insert->bind(1, id).bindText(2, names[i]).bindBlob(3, folded).bind(4, now);
                    insert->run();
                    // Each inserted row becomes the parent of the next one. For example, with A
                    // existing, creating A\B\C inserts B under A and then C under B.
                    id = sqlite3_last_insert_rowid(store.db());
                }
                created = true;
            }
            scope.commit();
        }
        // `existed` is false only when this call inserted rows. If another connection created
        // every key between the two walks, `found` equals the count and the answer is true.
        if (existed)
            *existed = !created;
        result = RegKey(registry_, id, root_, granted, inUserHive, false, JoinPath(path_, names));
        return ERROR_SUCCESS;
    });
}

// The key is found through findKey, then the token's write right and the change guard for its full
// path are checked. All of this happens before the caller takes the writer lock.
uint32_t RegKey::findKeyToDelete(std::string_view subKey, int64_t& id) const {
    bool inUserHive = false;
    std::string path;
    if (uint32_t rc = findKey(subKey, id, inUserHive, path))
        return rc;
    if (!mayWrite(inUserHive) || !registry_->allowsChange(path))
        return ERROR_ACCESS_DENIED;
    return ERROR_SUCCESS;
}

// Without a change guard this returns at once and no walk is made. Otherwise it recurses
// depth-first through handles opened for reading. A child that cannot be opened, for example one
// deleted meanwhile, is skipped. The key named by `subKey` itself is checked by findKeyToDelete,
// not here.
uint32_t RegKey::guardSubKeys(std::string_view subKey) const {
    if (!registry_->hasChangeGuard())
        return ERROR_SUCCESS;
    RegKey key;
    if (uint32_t rc = openKey(subKey, KEY_READ, key))
        return rc;
    std::string name;
    for (uint32_t index = 0; key.enumKey(index, name) == ERROR_SUCCESS; ++index) {
        RegKey child;
        if (key.openKey(name, KEY_READ, child) != ERROR_SUCCESS)
            continue;
        if (!registry_->allowsChange(child.path()))
            return ERROR_ACCESS_DENIED;
        if (uint32_t rc = child.guardSubKeys({}))
            return rc;
    }
    return ERROR_SUCCESS;
}

// A missing row for the handle's own key means ERROR_KEY_DELETED; for any other key it means
// ERROR_FILE_NOT_FOUND.
uint32_t RegKey::parentOfKeyToDelete(int64_t id, int64_t& parent) const {
    StatementUse query(registry_->store_->keyParent);
    query->bind(1, id);
    if (!query->step())
        return id == id_ ? ERROR_KEY_DELETED : ERROR_FILE_NOT_FOUND;
    parent = query->columnInt(0);
    return ERROR_SUCCESS;
}

// The key is located before the writer lock is taken, then looked up again under the lock. This
// catches a deletion by another connection in between.
uint32_t RegKey::deleteKey(std::string_view subKey) const {
    if (uint32_t rc = checkHandle(0))
        return rc;
    return Guarded([&]() -> uint32_t {
        RegistryStore& store = *registry_->store_;
        int64_t id = 0;
        if (uint32_t rc = findKeyToDelete(subKey, id))
            return rc;
        WriteScope scope(store, true);
        int64_t parent = 0;
        if (uint32_t rc = parentOfKeyToDelete(id, parent))
            return rc;
        if (store.isPinned(id, parent))
            return ERROR_ACCESS_DENIED;
        {
            StatementUse query(store.hasSubKeys);
            query->bind(1, id);
            if (query->step())
                return ERROR_ACCESS_DENIED; // Windows deletes only keys without subkeys
        }
        // The key's values are removed before its row, and then the parent is touched because it
        // lost a subkey.
        StatementUse(store.deleteKeyValues)->bind(1, id).run();
        StatementUse(store.deleteKeyRow)->bind(1, id).run();
        TouchKey(store, parent);
        scope.commit();
        return ERROR_SUCCESS;
    });
}

// guardSubKeys opens and enumerates handles, so it runs before the writer lock is taken.
uint32_t RegKey::deleteTree(std::string_view subKey) const {
    if (uint32_t rc = checkHandle(0))
        return rc;
    return Guarded([&]() -> uint32_t {
        RegistryStore& store = *registry_->store_;
        int64_t id = 0;
        if (uint32_t rc = findKeyToDelete(subKey, id))
            return rc;
        if (uint32_t rc = guardSubKeys(subKey))
            return rc;
        // An empty subKey makes findKey answer the handle's own key. In that case only its
        // contents are removed and the key itself stays.
        const bool deleteItself = id != id_;
        WriteScope scope(store, true);
        int64_t parent = 0;
        if (uint32_t rc = parentOfKeyToDelete(id, parent))
            return rc;
        // A pinned key anywhere below blocks the deletion. The key's own pin matters only when the
        // key itself is deleted.
        if (store.holdsPinnedKey(id) || (deleteItself && store.isPinned(id, parent)))
            return ERROR_ACCESS_DENIED;
        StatementUse(store.deleteSubtreeValues)->bind(1, id).run();
        StatementUse(store.deleteSubtreeKeys)->bind(1, id).run();
        if (deleteItself) {
            StatementUse(store.deleteKeyRow)->bind(1, id).run();
            TouchKey(store, parent);
        } else {
            // The key that was kept loses its subkeys and values, so its own last write time is
            // updated.
            TouchKey(store, id);
        }
        scope.commit();
        return ERROR_SUCCESS;
    });
}

uint32_t RegKey::queryInfo(RegKeyInfo& info) const {
    if (uint32_t rc = checkHandle(KEY_QUERY_VALUE))
        return rc;
    return Guarded([&]() -> uint32_t {
        RegistryStore& store = *registry_->store_;
        // Storing any pending batch touch first makes lastWriteTime include writes from the
        // current batch.
        store.settleTouch();
        RegKeyInfo result;
        {
            StatementUse query(store.keyInfo);
            query->bind(1, id_);
            // No row means the key is gone, which is also why the value query below can run
            // without its own existence check.
            if (!query->step())
                return ERROR_KEY_DELETED;
            result.lastWriteTime = query->columnInt(0);
            result.subKeys = static_cast<uint32_t>(query->columnInt(1));
            result.maxSubKeyLen = static_cast<uint32_t>(query->columnInt(2));
        }
        {
            StatementUse query(store.valueInfo);
            query->bind(1, id_);
            query->step();
            result.values = static_cast<uint32_t>(query->columnInt(0));
            result.maxValueNameLen = static_cast<uint32_t>(query->columnInt(1));
            result.maxValueLen = static_cast<uint32_t>(query->columnInt(2));
        }
        info = result;
        return ERROR_SUCCESS;
    });
}

// The list is read once per store version. Successive indexes 0, 1, 2... reuse it until any
// connection changes the store, and only then is existence checked again.
uint32_t RegKey::enumKey(uint32_t index, std::string& name) const {
    if (uint32_t rc = checkHandle(KEY_ENUMERATE_SUB_KEYS))
        return rc;
    return Guarded([&]() -> uint32_t {
        RegistryStore& store = *registry_->store_;
        if (!cache_)
            cache_ = std::make_unique<Cache>();
        const auto version = store.version();
        if (cache_->subKeysAt != version) {
            if (!KeyExists(store, id_))
                return ERROR_KEY_DELETED;
            cache_->subKeys.clear();
            StatementUse list(store.listSubKeys);
            list->bind(1, id_);
            while (list->step())
                cache_->subKeys.emplace_back(list->columnText(0));
            cache_->subKeysAt = version;
        }
        if (index >= cache_->subKeys.size())
            return ERROR_NO_MORE_ITEMS;
        name = cache_->subKeys[index];
        return ERROR_SUCCESS;
    });
}

// Must run inside Guarded, because its queries throw. Like enumKey, it rereads only when the store
// version differs from the one the list was read at.
uint32_t RegKey::loadValueList() const {
    RegistryStore& store = *registry_->store_;
    if (!cache_)
        cache_ = std::make_unique<Cache>();
    const auto version = store.version();
    if (cache_->valuesAt == version)
        return ERROR_SUCCESS;
    if (!KeyExists(store, id_))
        return ERROR_KEY_DELETED;
    cache_->values.clear();
    StatementUse list(store.listValues);
    list->bind(1, id_);
    while (list->step())
        cache_->values.emplace_back(list->columnInt(0), std::string(list->columnText(1)));
    cache_->valuesAt = version;
    return ERROR_SUCCESS;
}

uint32_t RegKey::enumValue(uint32_t index, RegValue& value) const {
    if (uint32_t rc = checkHandle(KEY_QUERY_VALUE))
        return rc;
    return Guarded([&]() -> uint32_t {
        RegistryStore& store = *registry_->store_;
        // Another process may delete a value between the version check and the read; the
        // list is then read again.
        for (int attempt = 0; attempt < 3; ++attempt) {
            if (uint32_t rc = loadValueList())
                return rc;
            if (index >= cache_->values.size())
                return ERROR_NO_MORE_ITEMS;
            const auto& [row, name] = cache_->values[index];
            StatementUse read(store.valueByRow);
            // The key id is bound as well, so a row now held by another key is not read as this
            // key's value.
            read->bind(1, row).bind(2, id_);
            if (read->step()) {
                value.name = name;
                value.type = static_cast<uint32_t>(read->columnInt(0));
                value.data.assign(read->columnBlob(1));
                return ERROR_SUCCESS;
            }
            cache_->valuesAt.reset();
        }
        return ERROR_NO_MORE_ITEMS;
    });
}

// On success the name is always set, even when the data buffer is too small and ERROR_MORE_DATA is
// returned.
uint32_t RegKey::enumValue(uint32_t index, std::string& name, uint32_t* type, void* data,
                           uint32_t* size) const {
    RegValue value;
    if (uint32_t rc = enumValue(index, value))
        return rc;
    name = std::move(value.name);
    if (type)
        *type = value.type;
    return CopyToBuffer(value.data, data, size);
}

// Each call reads the store directly, not the cache. Elements past `count` keep their earlier
// contents.
uint32_t RegKey::readValues(std::vector<RegValue>& values, std::size_t& count) const {
    if (uint32_t rc = checkHandle(KEY_QUERY_VALUE))
        return rc;
    return Guarded([&]() -> uint32_t {
        RegistryStore& store = *registry_->store_;
        if (!KeyExists(store, id_))
            return ERROR_KEY_DELETED;
        StatementUse list(store.valuesInOrder);
        list->bind(1, id_);
        count = 0;
        for (; list->step(); ++count) {
            // An element is added only when the vector is full; otherwise an existing element's
            // strings are reassigned in place.
            if (count == values.size())
                values.emplace_back();
            RegValue& value = values[count];
            value.name.assign(list->columnText(0));
            value.type = static_cast<uint32_t>(list->columnInt(1));
            value.data.assign(list->columnBlob(2));
        }
        return ERROR_SUCCESS;
    });
}

uint32_t RegKey::queryValue(std::string_view name, RegValue& value) const {
    if (uint32_t rc = checkHandle(KEY_QUERY_VALUE))
        return rc;
    return Guarded([&]() -> uint32_t {
        RegistryStore& store = *registry_->store_;
        // The folded name is matched, so the stored name returned may differ in case from `name`.
        const std::string folded = FoldedName(name);
        StatementUse query(store.queryValue);
        query->bind(1, id_).bindBlob(2, folded);
        if (!query->step()) // values go with their key: only a missing value asks for the key
            return KeyExists(store, id_) ? ERROR_FILE_NOT_FOUND : ERROR_KEY_DELETED;
        value.type = static_cast<uint32_t>(query->columnInt(0));
        value.data.assign(query->columnBlob(1));
        value.name.assign(query->columnText(2));
        return ERROR_SUCCESS;
    });
}

uint32_t RegKey::queryValue(std::string_view name, uint32_t& type, std::string& data) const {
    RegValue value;
    if (uint32_t rc = queryValue(name, value))
        return rc;
    type = value.type;
    data = std::move(value.data);
    return ERROR_SUCCESS;
}

uint32_t RegKey::queryValue(std::string_view name, uint32_t* type, void* data,
                            uint32_t* size) const {
    RegValue value;
    if (uint32_t rc = queryValue(name, value))
        return rc;
    if (type)
        *type = value.type;
    return CopyToBuffer(value.data, data, size);
}

uint32_t RegKey::setValue(std::string_view name, uint32_t type, std::string_view data) const {
    if (uint32_t rc = checkHandle(KEY_SET_VALUE))
        return rc;
    // The change guard judges the handle's path before the store is touched, so a refused write
    // costs no transaction.
    if (!registry_->allowsChange(path_))
        return ERROR_ACCESS_DENIED;
    return Guarded([&]() -> uint32_t {
        RegistryStore& store = *registry_->store_;
        // The key was found by this batch's touch and cannot have gone since: every other
        // operation stores the pending touch first and ends it.
        const bool continuesTouch =
            store.batchDepth > 0 && store.pendingTouch && store.pendingTouch->key == id_;
        // continuesTouch is true only inside a batch whose pending touch is for this key. In that
        // case no touch query runs, and the key's existence rests on that earlier touch.
        WriteScope scope(store, false, continuesTouch);
        if (!continuesTouch) {
            const int64_t touched = TouchKey(store, id_);
            // A touch that updated no row means the key is gone.
            if (sqlite3_changes(store.db()) == 0)
                return ERROR_KEY_DELETED;
            if (store.batchDepth > 0)
                store.pendingTouch = RegistryStore::PendingTouch{id_, touched, true};
        }
        const std::string folded = FoldedName(name);
        StatementUse upsert(store.upsertValue);
        upsert->bind(1, id_).bindText(2, name).bindBlob(3, folded).bind(4, type).bindBlob(5, data);
        upsert->run();
        if (continuesTouch)
            store.pendingTouch = RegistryStore::PendingTouch{id_, CurrentFileTime(), false};
        scope.commit();
        return ERROR_SUCCESS;
    });
}

uint32_t RegKey::deleteValue(std::string_view name) const {
    if (uint32_t rc = checkHandle(KEY_SET_VALUE))
        return rc;
    if (!registry_->allowsChange(path_))
        return ERROR_ACCESS_DENIED;
    return Guarded([&]() -> uint32_t {
        RegistryStore& store = *registry_->store_;
        // Here the value is deleted first, and only a miss leads to the existence check. The key
        // is touched only when a row was actually removed.
        WriteScope scope(store);
        const std::string folded = FoldedName(name);
        StatementUse(store.deleteValue)->bind(1, id_).bindBlob(2, folded).run();
        if (sqlite3_changes(store.db()) == 0)
            return KeyExists(store, id_) ? ERROR_FILE_NOT_FOUND : ERROR_KEY_DELETED;
        TouchKey(store, id_);
        scope.commit();
        return ERROR_SUCCESS;
    });
}

} // namespace platform
