#pragma once
// Delete-at-restart and rename-at-restart, recorded where Windows keeps them: the REG_MULTI_SZ
// value PendingFileRenameOperations of HKLM\SYSTEM\CurrentControlSet\Control\Session Manager,
// a list of pairs (source, target) in which an empty target means "delete".
#include "platform/registry/Registry.h"

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// Appends one pair with the registry's rights: ERROR_ACCESS_DENIED without the right to write
// HKLM. Answers a Windows code.
uint32_t RecordPendingFileRename(Registry& registry, const std::string& source,
                                 const std::string& target);

// The pairs recorded so far, flattened (source, target, source, target...), empty targets
// included; ReadMultiSzData would stop at the first empty target.
std::vector<std::string> PendingFileRenameStrings(Registry& registry);

} // namespace platform
