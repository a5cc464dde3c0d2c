#pragma once
// The registry wrapper programs use for everyday work: a root key and one open current key
// with its path. A key argument with a leading "\" names a key below the root; without it, a
// key below the current key (below the root when none is open). The current path never has a
// leading "\". Opening and the queries answer false on failure (LastError tells why); the
// typed writers raise ERegistryException.
#include "common/Exceptions.h"
#include "common/StringList.h"
#include "platform/registry/RegKey.h"
#include "platform/registry/Registry.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// A registry operation of the wrapper that failed ("Failed to set data for 'Name'").
class ERegistryException : public ETralvineException {
public:
    using ETralvineException::ETralvineException;
};

class RegistryWrapper {
public:
    // The root starts as HKEY_CURRENT_USER; `access` is asked for by OpenKey.
    explicit RegistryWrapper(Registry& registry, uint32_t access = KEY_ALL_ACCESS);
    virtual ~RegistryWrapper();
    RegistryWrapper(const RegistryWrapper&) = delete;
    RegistryWrapper& operator=(const RegistryWrapper&) = delete;

    Registry& registry() const { return registry_; }
    uint32_t RootKey() const { return rootKey_; }
    // A different root closes the current key; the same root keeps it open.
    void SetRootKey(uint32_t root);
    uint32_t Access() const { return access_; }
    void SetAccess(uint32_t access) { access_ = access; }
    bool HasCurrentKey() const { return currentKey_.isOpen(); }
    const RegKey& CurrentKey() const { return currentKey_; }
    const std::string& CurrentPath() const { return currentPath_; }
    uint32_t LastError() const { return lastError_; }

    // Makes the key current, creating it (and its parents) with `canCreate`.
    bool OpenKey(std::string_view key, bool canCreate);
    bool OpenKeyReadOnly(std::string_view key);
    void CloseKey();
    bool KeyExists(std::string_view key);
    // Deletes the key with everything below it.
    bool DeleteKey(std::string_view key);

    // Values of the current key.
    bool ValueExists(std::string_view name) const;
    bool DeleteValue(std::string_view name);
    bool GetKeyNames(TStringList& names) const;
    bool GetValueNames(TStringList& names) const;
    void WriteString(std::string_view name, std::string_view value);    // REG_SZ
    void WriteInteger(std::string_view name, int32_t value);            // REG_DWORD
    void WriteBinaryData(std::string_view name, std::string_view data); // REG_BINARY

protected:
    // The path below the root that a key argument names.
    std::string PathBelowRoot(std::string_view key) const;
    // Stores the bytes as a value of the current key; false with LastError set.
    bool PutValue(std::string_view name, uint32_t type, std::string_view data);
    bool Fail(uint32_t code);

private:
    bool changeKey(std::string_view key, uint32_t access, bool canCreate);

    Registry& registry_;
    uint32_t rootKey_ = HKEY_CURRENT_USER;
    uint32_t access_;
    RegKey currentKey_;
    std::string currentPath_;
    uint32_t lastError_ = ERROR_SUCCESS;
};

} // namespace platform
