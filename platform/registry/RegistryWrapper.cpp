/*
 * Carries out the wrapper's key and value calls through Registry roots and RegKey handles. Each
 * key argument goes through PathBelowRoot, which resolves it against the root or the current path;
 * changeKey replaces the current key and path only after the open or create succeeds. The bool
 * calls record a failure's Windows code through Fail, and the typed writers turn a false PutValue
 * into ERegistryException.
 */
#include "platform/registry/RegistryWrapper.h"

#include "platform/errors/WinError.h"
#include "platform/registry/RegValueData.h"

namespace platform {

RegistryWrapper::RegistryWrapper(Registry& registry, uint32_t access)
    : registry_(registry), access_(access) {}

RegistryWrapper::~RegistryWrapper() = default;

void RegistryWrapper::SetRootKey(uint32_t root) {
    if (root == rootKey_)
        return;
    rootKey_ = root;
    CloseKey();
}

bool RegistryWrapper::Fail(uint32_t code) {
    lastError_ = code;
    return false;
}

// With current path "Software\App": "\X" gives "X", "Sub" gives "Software\App\Sub", and "" gives
// "Software\App"; with no key open, "Sub" gives "Sub".
std::string RegistryWrapper::PathBelowRoot(std::string_view key) const {
    if (key.starts_with('\\'))
        return std::string(key.substr(1));
    if (!currentKey_.isOpen() || currentPath_.empty())
        return std::string(key);
    if (key.empty())
        return currentPath_;
    return currentPath_ + "\\" + std::string(key);
}

bool RegistryWrapper::changeKey(std::string_view key, uint32_t access, bool canCreate) {
    const std::string path = PathBelowRoot(key);
    // The current key and path stay as they were until the open below has succeeded.
    RegKey opened;
    RegKey root = registry_.root(rootKey_);
    const uint32_t rc =
        canCreate ? root.createKey(path, access, opened) : root.openKey(path, access, opened);
    if (rc != ERROR_SUCCESS)
        return Fail(rc);
    currentKey_ = std::move(opened);
    // Runs of "\" count as one and a trailing one is no part of the name, as the store reads it.
    currentPath_ =
        currentKey_.path().substr(std::min(currentKey_.path().size(), root.path().size() + 1));
    return true;
}

bool RegistryWrapper::OpenKey(std::string_view key, bool canCreate) {
    return changeKey(key, access_, canCreate);
}

bool RegistryWrapper::OpenKeyReadOnly(std::string_view key) {
    return changeKey(key, KEY_READ, false);
}

void RegistryWrapper::CloseKey() {
    currentKey_.close();
    currentPath_.clear();
}

bool RegistryWrapper::KeyExists(std::string_view key) {
    RegKey probe;
    const uint32_t rc = registry_.root(rootKey_).openKey(PathBelowRoot(key), KEY_READ, probe);
    // Refused access still answers true, because the key was found even though it cannot be read.
    return rc == ERROR_SUCCESS || rc == ERROR_ACCESS_DENIED;
}

bool RegistryWrapper::DeleteKey(std::string_view key) {
    const std::string path = PathBelowRoot(key);
    // The path is empty for "\", or for "" when no key or a root-level key is current.
    if (path.empty())
        return Fail(ERROR_ACCESS_DENIED); // a root is no key to delete
    // Any nonzero code means the delete failed.
    if (const uint32_t rc = registry_.root(rootKey_).deleteTree(path))
        return Fail(rc);
    return true;
}

bool RegistryWrapper::ValueExists(std::string_view name) const {
    uint32_t type = 0;
    std::string data;
    return currentKey_.queryValue(name, type, data) == ERROR_SUCCESS;
}

bool RegistryWrapper::DeleteValue(std::string_view name) {
    if (const uint32_t rc = currentKey_.deleteValue(name))
        return Fail(rc);
    return true;
}

bool RegistryWrapper::GetKeyNames(TStringList& names) const {
    names.Clear();
    std::string name;
    uint32_t rc;
    // Reads by index until a call fails; only ERROR_NO_MORE_ITEMS counts as a complete list. Any
    // other code returns false with the names read so far, and LastError stays unchanged.
    for (uint32_t index = 0; (rc = currentKey_.enumKey(index, name)) == ERROR_SUCCESS; ++index)
        names.Add(name);
    return rc == ERROR_NO_MORE_ITEMS;
}

bool RegistryWrapper::GetValueNames(TStringList& names) const {
    names.Clear();
    RegValue value;
    uint32_t rc;
    for (uint32_t index = 0; (rc = currentKey_.enumValue(index, value)) == ERROR_SUCCESS; ++index)
        names.Add(value.name);
    return rc == ERROR_NO_MORE_ITEMS;
}

bool RegistryWrapper::PutValue(std::string_view name, uint32_t type, std::string_view data) {
    if (const uint32_t rc = currentKey_.setValue(name, type, data))
        return Fail(rc);
    return true;
}

void RegistryWrapper::WriteString(std::string_view name, std::string_view value) {
    if (!PutValue(name, REG_SZ, MakeSzData(value)))
        throw ERegistryException("Failed to set data for '" + std::string(name) + "'");
}

// The cast keeps the bit pattern, so -1 is stored as 0xFFFFFFFF.
void RegistryWrapper::WriteInteger(std::string_view name, int32_t value) {
    if (!PutValue(name, REG_DWORD, MakeDwordData(static_cast<uint32_t>(value))))
        throw ERegistryException("Failed to set data for '" + std::string(name) + "'");
}

void RegistryWrapper::WriteBinaryData(std::string_view name, std::string_view data) {
    if (!PutValue(name, REG_BINARY, data))
        throw ERegistryException("Failed to set data for '" + std::string(name) + "'");
}

} // namespace platform
