#pragma once
// The registry of a sandboxed machine, kept in one SQLite file (registry.db of the machine's
// folder). The store holds HKEY_LOCAL_MACHINE and HKEY_USERS with HKEY_USERS\.DEFAULT and
// HKEY_USERS\<user SID>; the other roots are views: HKEY_CURRENT_USER is the user's hive,
// HKEY_CLASSES_ROOT is HKLM\SOFTWARE\Classes and HKEY_CURRENT_CONFIG is
// HKLM\SYSTEM\CurrentControlSet\Hardware Profiles\Current. These keys are created on first
// open and can never be deleted.
//
// Several Registry objects, in one or several processes, may use one file at once (WAL mode;
// a writer waits up to 10 s for another's transaction). Each operation is one transaction;
// a Batch makes many operations one, so that a crash leaves all of them or none.
//
// Rights follow the identity's token: without elevation, keys outside the user's own hive
// (HKLM and so HKCR and HKCC, other users' hives) open for reading only; asking for a right to
// change them, creating or deleting keys there answers ERROR_ACCESS_DENIED.
#include "common/Exceptions.h"
#include "platform/registry/RegKey.h"
#include "platform/registry/RegistryTypes.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace platform {

namespace registry_detail {
class RegistryStore;
}

struct RegistryIdentity {
    std::string userSid; // HKEY_USERS\<userSid> is HKEY_CURRENT_USER; empty: .DEFAULT
    bool elevated = false;
};

// A registry file that cannot be opened or created, or a batch that cannot begin.
class ERegistryStoreError : public ETralvineException {
public:
    ERegistryStoreError(const std::string& what, uint32_t code)
        : ETralvineException(what), code_(code) {}
    uint32_t code() const { return code_; } // a Windows error code
private:
    uint32_t code_;
};

class Registry {
public:
    // Opens the file, creating it with the schema and the fixed keys when needed.
    // Throws ERegistryStoreError.
    Registry(std::string dbPath, RegistryIdentity identity);
    ~Registry();
    Registry(const Registry&) = delete;
    Registry& operator=(const Registry&) = delete;

    const std::string& dbPath() const { return dbPath_; }
    const RegistryIdentity& identity() const { return identity_; }
    // The same file for the same user, with full rights (the machine's administrator tools).
    std::unique_ptr<Registry> withFullRights() const;

    // The predefined handle of a root; a number that is no root gives a closed key.
    RegKey root(uint32_t rootKey);
    // Asked before a key or one of its values changes through any handle of this registry or of
    // its withFullRights() copies, with the key's full name as it was opened
    // ("HKEY_CURRENT_USER\Software\X"); a deletion of a tree asks for every key in it. A change it
    // refuses answers ERROR_ACCESS_DENIED and changes nothing. An empty guard allows everything.
    using ChangeGuard = std::function<bool(std::string_view keyName)>;
    void setChangeGuard(ChangeGuard guard) { *guard_ = std::move(guard); }
    bool allowsChange(std::string_view keyName) const { return !*guard_ || (*guard_)(keyName); }
    bool hasChangeGuard() const { return static_cast<bool>(*guard_); }

    // Shorthands for root(rootKey).openKey(...) and so on.
    uint32_t openKey(uint32_t rootKey, std::string_view subKey, uint32_t access, RegKey& result);
    uint32_t createKey(uint32_t rootKey, std::string_view subKey, uint32_t access, RegKey& result,
                       bool* existed = nullptr);
    uint32_t deleteKey(uint32_t rootKey, std::string_view subKey);
    uint32_t deleteTree(uint32_t rootKey, std::string_view subKey);

    // Runs the operations made during its life in one transaction: commit() makes them
    // permanent, destruction without commit() undoes them. Batches nest (an inner batch is a
    // savepoint). Throws ERegistryStoreError when the transaction cannot begin.
    class Batch {
    public:
        explicit Batch(Registry& registry);
        ~Batch();
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;
        uint32_t commit();

    private:
        registry_detail::RegistryStore& store_;
        bool outermost_;
        bool done_ = false;
    };

private:
    friend class RegKey;
    std::string dbPath_;
    RegistryIdentity identity_;
    std::unique_ptr<registry_detail::RegistryStore> store_;
    std::shared_ptr<ChangeGuard> guard_ = std::make_shared<ChangeGuard>();
};

} // namespace platform
