// TExRegistry: the root, the walk over a subtree and typed writing.
#include "system/ExRegistry.h"

#include "platform/errors/WinError.h"

#include <algorithm>

using namespace platform;

TExRegistry::TExRegistry(Registry& registry, FileSystem* files, uint32_t access)
    : RegistryWrapper(registry, access), fFiles(files) {}

TExRegistry::~TExRegistry() {
    clearSearchStack();
}

// The server, the root and fLocalRoot are all stored before the check, so the object keeps the new
// root after the exception. importLines passes fSaveServer back in for every key line, so a
// remembered server makes each import fail at its first key.
void TExRegistry::SetRoot(uint32_t root, const std::string& server) {
    fSaveServer = server;
    SetRootKey(root);
    fLocalRoot = root;
    if (!server.empty()) {
        // A sandboxed machine has no network neighbours whose registry it could open.
        throw ERegistryException("Unable to connect to the registry on " + server + " (" +
                                 std::to_string(ERROR_BAD_NETPATH) + ")");
    }
}

void TExRegistry::WriteTypedBinaryData(const std::string& valueName, uint32_t type,
                                       const void* data, int32_t size) {
    // A size of zero or less writes the value with no data; a positive size must be backed by that
    // many bytes at data.
    const std::string_view bytes(static_cast<const char*>(data),
                                 size > 0 ? static_cast<std::size_t>(size) : 0);
    if (!PutValue(valueName, type, bytes))
        throw ERegistryException("Unable to set registry data for " + valueName);
}

void TExRegistry::Walk(const TWalkProc& walkProc, bool valuesRequired, bool b64BITAccess) {
    // Reset first: the flag is shared with the search and CancelSearch, so a cancel left over from
    // earlier would otherwise end this walk at once.
    fCancelSearch = false;
    if (!walkProc)
        return;
    walkKey(CurrentPath(), walkProc, valuesRequired, b64BITAccess);
}

void TExRegistry::walkKey(const std::string& path, const TWalkProc& walkProc, bool valuesRequired,
                          bool b64BITAccess) {
    if (fCancelSearch)
        return;
    RegKey key;
    const uint32_t access = KEY_READ | (b64BITAccess ? uint32_t{KEY_WOW64_64KEY} : 0u);
    if (registry().root(RootKey()).openKey(path, access, key) != ERROR_SUCCESS)
        return;
    RegKeyInfo info;
    if (const uint32_t rc = key.queryInfo(info)) {
        if (rc == ERROR_ACCESS_DENIED)
            return;
        throw EExRegistryException(rc, "Unable to query key info");
    }

    // The key's values are read in one pass before any is handed on, so that a walkProc may
    // change the registry.
    std::size_t count = 0;
    // fWalkValues is reused at every level. The subkeys below are walked only after all of this
    // key's values have been handed on, so a child's read never overwrites values still needed
    // here.
    if (const uint32_t rc = key.readValues(fWalkValues, count))
        throw EExRegistryException(rc, "Unable to get value info");
    for (std::size_t index = 0; index < count && !fCancelSearch; ++index) {
        const RegValue& value = fWalkValues[index];
        walkProc(path, value.name, value.type, valuesRequired ? value.data.data() : nullptr,
                 static_cast<int32_t>(value.data.size()), b64BITAccess, fCancelSearch);
    }
    // This call is what gives ExportKeyText a key line for a key without values.
    if (count == 0)
        walkProc(path, "", 0, nullptr, 0, b64BITAccess, fCancelSearch);

    std::string subKey;
    // The subkey count comes from queryInfo; the first failing enumKey ends the loop, and the
    // remaining subkeys are not visited.
    for (uint32_t index = 0; index < info.subKeys && !fCancelSearch; ++index) {
        if (key.enumKey(index, subKey) != ERROR_SUCCESS)
            break;
        walkKey(path.empty() ? subKey : path + "\\" + subKey, walkProc, valuesRequired,
                b64BITAccess);
    }
}
