/*
 * Keeps the rename-at-restart list as one multi-string value. AppendPair reads the value, splits
 * it with SplitPairs, appends a source and a target, and writes the whole list back inside one
 * registry batch. PendingFileRenameStrings reads the value through the same splitter. Splitting at
 * every aligned null, instead of stopping at the first empty string, keeps delete entries together
 * with their empty targets.
 */
#include "platform/machine/DelayedRename.h"

#include "common/Utf16.h"
#include "platform/errors/WinError.h"
#include "platform/machine/RegistryPaths.h"
#include "platform/registry/RegValueData.h"

namespace platform {

namespace {

// The explicit length makes the view hold both zero bytes rather than none.
constexpr std::string_view kNull16("\0\0", 2);

// The strings of a multi-string, empty ones included, without the list's final null.
std::vector<std::string> SplitPairs(std::string_view data) {
    std::vector<std::string> strings;
    // An odd trailing byte cannot form a UTF-16 unit, so it is dropped.
    if (data.size() % 2)
        data.remove_suffix(1);
    // The list ends with one more null after the last string.
    if (data.size() >= 2 && data.substr(data.size() - 2) == kNull16)
        data.remove_suffix(2);
    std::size_t start = 0;
    // Steps by whole units, so a null must start on an even offset. For the list "x", "" the six
    // bytes left give "x" at i=2 and "" at i=4.
    for (std::size_t i = 0; i + 1 < data.size(); i += 2) {
        if (data.substr(i, 2) == kNull16) {
            strings.push_back(Utf16LeBytesToUtf8(data.substr(start, i - start)));
            start = i + 2;
        }
    }
    if (start < data.size()) // a last string without its null
        strings.push_back(Utf16LeBytesToUtf8(data.substr(start)));
    return strings;
}

uint32_t AppendPair(Registry& registry, const std::string& source, const std::string& target) {
    RegKey key;
    if (uint32_t rc = registry.createKey(HKEY_LOCAL_MACHINE, regpath::kSessionManager,
                                         KEY_QUERY_VALUE | KEY_SET_VALUE, key))
        return rc;
    Registry::Batch batch(registry); // read and write as one change
    uint32_t type = 0;
    std::string data;
    std::vector<std::string> strings;
    uint32_t rc = key.queryValue(regpath::kPendingFileRenameOperations, type, data);
    // A missing value starts an empty list. Any other read error is returned before anything is
    // written.
    if (rc == ERROR_SUCCESS)
        strings = SplitPairs(data);
    else if (rc != ERROR_FILE_NOT_FOUND)
        return rc;
    strings.push_back(source);
    strings.push_back(target);

    std::string bytes;
    for (const auto& s : strings)
        bytes += MakeSzData(s);
    bytes += kNull16;
    if ((rc = key.setValue(regpath::kPendingFileRenameOperations, REG_MULTI_SZ, bytes)))
        return rc;
    // The batch is committed only after the write succeeded.
    return batch.commit();
}

} // namespace

uint32_t RecordPendingFileRename(Registry& registry, const std::string& source,
                                 const std::string& target) {
    try {
        return AppendPair(registry, source, target);
    } catch (const ERegistryStoreError& e) {
        // A store failure thrown inside becomes its Windows code instead of escaping.
        return e.code();
    }
}

std::vector<std::string> PendingFileRenameStrings(Registry& registry) {
    RegKey key;
    // A key or value that cannot be read gives the same empty list as having no pending renames.
    if (registry.openKey(HKEY_LOCAL_MACHINE, regpath::kSessionManager, KEY_QUERY_VALUE, key))
        return {};
    uint32_t type = 0;
    std::string data;
    if (key.queryValue(regpath::kPendingFileRenameOperations, type, data))
        return {};
    return SplitPairs(data);
}

} // namespace platform
