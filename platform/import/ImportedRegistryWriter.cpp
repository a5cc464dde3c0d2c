/*
 * Turns full paths into a root handle and the rest of the path, then creates keys through the
 * Registry with full access. Any nonzero status becomes an EImportError carrying the system's
 * message. It counts one key for each call that made a key which did not exist before, and one
 * value for each value set.
 */
#include "platform/import/ImportedRegistryWriter.h"

#include "platform/errors/WinError.h"
#include "platform/import/ImportError.h"

#include <string>

namespace platform {
namespace {

[[noreturn]] void Fail(const std::string& what, uint32_t code) {
    throw EImportError("cannot write " + what +
                       " to the machine's registry: " + SysErrorMessage(code));
}

} // namespace

RegKey ImportedRegistryWriter::key(std::string_view fullPath) {
    // "HKEY_LOCAL_MACHINE\SOFTWARE\Vendor" splits into the root HKEY_LOCAL_MACHINE and
    // "SOFTWARE\Vendor". A bare "HKEY_USERS" has no slash, so it leaves `rest` empty.
    const size_t slash = fullPath.find('\\');
    const std::string_view rootName = fullPath.substr(0, slash);
    const std::string_view rest =
        slash == std::string_view::npos ? std::string_view() : fullPath.substr(slash + 1);
    uint32_t root = 0;
    if (rootName == "HKEY_LOCAL_MACHINE")
        root = HKEY_LOCAL_MACHINE;
    else if (rootName == "HKEY_USERS")
        root = HKEY_USERS;
    else
        throw EImportError("a key outside the stored roots: " + std::string(fullPath));
    RegKey result;
    bool existed = false;
    if (uint32_t rc = registry_.createKey(root, rest, KEY_ALL_ACCESS, result, &existed))
        Fail("the key " + std::string(fullPath), rc);
    // createKey reports one `existed` flag for the final key, so the keys made on the way are not
    // counted.
    if (!existed)
        ++keys_;
    return result;
}

RegKey ImportedRegistryWriter::child(const RegKey& parent, std::string_view name) {
    // child() takes a single component, so an empty name or one holding a separator is refused
    // before anything is created.
    if (name.empty() || name.find('\\') != std::string_view::npos)
        throw EImportError("a key name a registry cannot hold below " + parent.path() + ": \"" +
                           std::string(name) + "\"");
    RegKey result;
    bool existed = false;
    if (uint32_t rc = parent.createKey(name, KEY_ALL_ACCESS, result, &existed))
        Fail("the key " + parent.path() + "\\" + std::string(name), rc);
    if (!existed)
        ++keys_;
    return result;
}

void ImportedRegistryWriter::value(const RegKey& key, const RegValue& value) {
    if (uint32_t rc = key.setValue(value.name, value.type, value.data))
        Fail("the value \"" + value.name + "\" of " + key.path(), rc);
    // Counted on each successful set, including one that overwrites a value of the same name.
    ++values_;
}

void ImportedRegistryWriter::values(const RegKey& key, const std::vector<RegValue>& values) {
    for (const RegValue& v : values)
        value(key, v);
}

} // namespace platform
