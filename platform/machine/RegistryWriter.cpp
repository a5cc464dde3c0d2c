/*
 * Wraps key creation and value writes so that every failing call throws EMachineError with the
 * path and the system's text for the returned code. The typed setters encode their data and all go
 * through set, and remove accepts a value that is already gone.
 */
#include "platform/machine/RegistryWriter.h"

#include "platform/errors/WinError.h"
#include "platform/machine/MachineError.h"
#include "platform/registry/RegValueData.h"

namespace platform {

namespace {
// Shared by all methods, so each error message has the form "what: system message".
[[noreturn]] void Fail(const std::string& what, uint32_t code) {
    throw EMachineError(what + ": " + SysErrorMessage(code));
}
} // namespace

// A nonzero return from createKey is treated as failure; because no key exists yet, the message
// rebuilds the path from the root's long name and subKey.
RegKey RegistryWriter::key(uint32_t root, std::string_view subKey) {
    RegKey result;
    if (uint32_t rc = registry_.createKey(root, subKey, KEY_ALL_ACCESS, result))
        Fail("cannot create registry key " + std::string(RootKeyLongName(root)) + "\\" +
                 std::string(subKey),
             rc);
    return result;
}

void RegistryWriter::set(const RegKey& key, std::string_view name, uint32_t type,
                         std::string_view data) {
    if (uint32_t rc = key.setValue(name, type, data))
        Fail("cannot set registry value " + key.path() + "\\" + std::string(name), rc);
}

void RegistryWriter::sz(const RegKey& key, std::string_view name, std::string_view text) {
    set(key, name, REG_SZ, MakeSzData(text));
}

void RegistryWriter::expandSz(const RegKey& key, std::string_view name, std::string_view text) {
    set(key, name, REG_EXPAND_SZ, MakeSzData(text));
}

void RegistryWriter::multiSz(const RegKey& key, std::string_view name,
                             const std::vector<std::string>& texts) {
    set(key, name, REG_MULTI_SZ, MakeMultiSzData(texts));
}

void RegistryWriter::dword(const RegKey& key, std::string_view name, uint32_t value) {
    set(key, name, REG_DWORD, MakeDwordData(value));
}

void RegistryWriter::binary(const RegKey& key, std::string_view name, std::string_view bytes) {
    set(key, name, REG_BINARY, bytes);
}

void RegistryWriter::remove(const RegKey& key, std::string_view name) {
    uint32_t rc = key.deleteValue(name);
    // A missing value counts as removed, so the version writer can clear its whole list of owned
    // values without knowing which of them exist.
    if (rc != ERROR_SUCCESS && rc != ERROR_FILE_NOT_FOUND)
        Fail("cannot delete registry value " + key.path() + "\\" + std::string(name), rc);
}

} // namespace platform
