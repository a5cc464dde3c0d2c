/*
 * Tests whether a file can be held exclusively. Read-only, hidden and system are cleared first,
 * unless the entry keeps its attributes. The original attributes are restored only when the test
 * fails.
 */
#include "engine/actions/FileActionIsFileFree.h"

#include "engine/actions/FileActionEntryFacts.h"

using namespace platform;

bool IsFileFree(Machine& machine, const std::string& path, const OpenFileSnapshot* snapshot) {
    constexpr uint32_t kBlocking =
        FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
    FileSystem& files = machine.files();
    const uint32_t attributes = files.getFileAttributes(path);
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return false;
    // A link or a file with several names keeps its attributes: it is only tested.
    const bool changed =
        (attributes & kBlocking) != 0 && !InspectEntry(machine, path).keepsItsAttributes();
    if (changed) {
        const uint32_t cleared = attributes & ~kBlocking;
        // Clearing every set attribute leaves zero, which is sent as FILE_ATTRIBUTE_NORMAL
        // instead: a file with only read-only and hidden set is given NORMAL.
        if (!files.setFileAttributes(path, cleared ? cleared : FILE_ATTRIBUTE_NORMAL))
            return false;
    }
    if (files.canOpenExclusively(path, snapshot))
        return true;
    // The restore's result is not checked; the answer is false either way.
    if (changed)
        files.setFileAttributes(path, attributes);
    return false;
}
