#pragma once
// Every key and value below one key of a machine's registry, as sorted "key|name=type:data" lines,
// for tests that assert a key was left exactly as it was.
#include "platform/machine/Machine.h"

#include <cstdint>
#include <string>
#include <vector>

namespace engine_testing {

// Empty when the key does not exist.
std::vector<std::string> SnapshotRegistryKey(platform::Machine& machine, uint32_t root,
                                             const std::string& key);

} // namespace engine_testing
