/*
 * Opens a registry key read-only and walks the values beneath it. It turns each value into one
 * "key|name=type:data" line and returns the lines sorted, so snapshots taken before and after a
 * run compare line for line.
 */
#include "tests/engine/support/RegistrySnapshot.h"

#include "system/ExRegistry.h"

#include <algorithm>

namespace engine_testing {

std::vector<std::string> SnapshotRegistryKey(platform::Machine& machine, uint32_t root,
                                             const std::string& key) {
    std::vector<std::string> lines;
    TExRegistry reg(machine.registry(), nullptr, platform::KEY_READ);
    reg.SetRoot(root, "");
    if (!reg.OpenKeyReadOnly("\\" + key))
        return lines;
    reg.Walk(
        [&](const std::string& keyName, const std::string& valueName, uint32_t type,
            const void* data, int32_t size, bool, bool&) {
            // The data is copied as raw bytes of the given size. A null pointer or a size of zero
            // or less gives empty data.
            lines.push_back(keyName + "|" + valueName + "=" + std::to_string(type) + ":" +
                            std::string(static_cast<const char*>(data ? data : ""),
                                        size > 0 ? static_cast<std::size_t>(size) : 0));
        },
        true, false);
    // Sorting makes the result independent of the order in which the walk visits values.
    std::sort(lines.begin(), lines.end());
    return lines;
}

} // namespace engine_testing
