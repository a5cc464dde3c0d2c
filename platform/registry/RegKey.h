#pragma once
// An open registry key: the handle through which keys and values are read and changed, with
// the Windows registry's rules and error codes (ERROR_SUCCESS = 0):
//   ERROR_FILE_NOT_FOUND (2)   the key or value does not exist
//   ERROR_ACCESS_DENIED (5)    the handle lacks the right, or the token may not change the key
//   ERROR_INVALID_HANDLE (6)   the handle is closed
//   ERROR_BAD_PATHNAME (161)   a subkey path with a leading backslash (accepted below
//                              HKEY_CLASSES_ROOT only, as Windows does)
//   ERROR_MORE_DATA (234)      a caller's buffer is too small; the size needed is reported
//   ERROR_NO_MORE_ITEMS (259)  an enumeration index past the end
//   ERROR_BADKEY (1010)        HKEY_PERFORMANCE_DATA and HKEY_DYN_DATA: valid handles that
//                              lead to no key of this machine
//   ERROR_KEY_DELETED (1018)   the key was deleted while the handle was open
// and ERROR_BUSY, ERROR_DISK_FULL, ERROR_REGISTRY_CORRUPT, ERROR_REGISTRY_IO_FAILED when the
// store itself fails. Names are UTF-8, kept in their case and compared without regard to it;
// the empty value name is the key's default value. Subkey paths separate names with "\", a
// trailing "\" is tolerated and runs of "\" count as one.
//
// Rights: the handle's access mask is checked for reading (KEY_QUERY_VALUE), enumerating
// subkeys (KEY_ENUMERATE_SUB_KEYS) and writing values (KEY_SET_VALUE). Creating and deleting
// keys, as on Windows, is checked against the token (the Registry's identity), not the handle.
//
// A handle belongs to its Registry, which must outlive it, and is used from one thread.
#include "platform/errors/WinError.h"
#include "platform/registry/RegistryTypes.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class Registry;

class RegKey {
public:
    RegKey();
    RegKey(RegKey&& other) noexcept;
    RegKey& operator=(RegKey&& other) noexcept;
    RegKey(const RegKey&) = delete;
    RegKey& operator=(const RegKey&) = delete;
    ~RegKey();

    bool isOpen() const { return registry_ != nullptr; }
    void close();
    // The full name as opened: "HKEY_CURRENT_USER\Software\Vendor".
    const std::string& path() const { return path_; }
    // The predefined root the key was opened below.
    uint32_t root() const { return root_; }
    uint32_t access() const { return access_; }

    uint32_t openKey(std::string_view subKey, uint32_t access, RegKey& result) const;
    // Opens the key, creating it and every missing key on its way. `existed` tells whether
    // the key was there already (REG_OPENED_EXISTING_KEY) or was created.
    uint32_t createKey(std::string_view subKey, uint32_t access, RegKey& result,
                       bool* existed = nullptr) const;
    // Deletes a key without subkeys (a key with subkeys: ERROR_ACCESS_DENIED, as Windows).
    // An empty subKey deletes this handle's key.
    uint32_t deleteKey(std::string_view subKey) const;
    // RegDeleteTree: deletes the subkey with all its subkeys and values; an empty subKey
    // deletes everything below this key and its values, keeping the key.
    uint32_t deleteTree(std::string_view subKey) const;

    uint32_t queryInfo(RegKeyInfo& info) const;
    // Subkeys in Windows' order: by upper-case UTF-16 name.
    uint32_t enumKey(uint32_t index, std::string& name) const;
    // Values in creation order; replacing a value's data keeps its place.
    uint32_t enumValue(uint32_t index, RegValue& value) const;
    // Buffer form (RegEnumValue): with `data` null only the size is reported; a `*size` too
    // small answers ERROR_MORE_DATA with the size needed.
    uint32_t enumValue(uint32_t index, std::string& name, uint32_t* type, void* data,
                       uint32_t* size) const;
    // Every value in enumValue's order, read in one pass into the first `count` elements of
    // `values`, which grows as needed and never shrinks: a walk over many keys reuses the
    // elements' storage.
    uint32_t readValues(std::vector<RegValue>& values, std::size_t& count) const;
    uint32_t queryValue(std::string_view name, uint32_t& type, std::string& data) const;
    // The same, with the name as stored (its case may differ from `name`).
    uint32_t queryValue(std::string_view name, RegValue& value) const;
    // Buffer form (RegQueryValueEx), with the same size rules as enumValue's.
    uint32_t queryValue(std::string_view name, uint32_t* type, void* data, uint32_t* size) const;
    // Stores the bytes exactly as given, whatever the type.
    uint32_t setValue(std::string_view name, uint32_t type, std::string_view data) const;
    uint32_t deleteValue(std::string_view name) const;

private:
    friend class Registry;
    struct Cache;

    RegKey(Registry* registry, int64_t id, uint32_t root, uint32_t access, bool inUserHive,
           bool predefined, std::string path);
    uint32_t checkHandle(uint32_t neededAccess) const;
    bool mayWrite(bool inUserHive) const;
    // The key `subKey` names for a deletion, with the user's right to change it checked.
    uint32_t findKeyToDelete(std::string_view subKey, int64_t& id) const;
    // Asks the registry's change guard for every key below `subKey`.
    uint32_t guardSubKeys(std::string_view subKey) const;
    // Its parent, read inside the deletion's transaction; the key may have gone meanwhile.
    uint32_t parentOfKeyToDelete(int64_t id, int64_t& parent) const;
    uint32_t findKey(std::string_view subKey, int64_t& id, bool& inUserHive,
                     std::string& path) const;
    uint32_t loadValueList() const;

    Registry* registry_ = nullptr;
    int64_t id_ = 0; // 0: a predefined handle that leads to no key
    uint32_t root_ = 0;
    uint32_t access_ = 0;
    bool inUserHive_ = false; // below HKEY_USERS\<the token's SID>
    bool predefined_ = false; // a predefined root handle
    std::string path_;
    mutable std::unique_ptr<Cache> cache_; // enumeration snapshots, see RegKey.cpp
};

} // namespace platform
