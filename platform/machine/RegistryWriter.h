#pragma once
// Writes the standard content of a new machine's registry: opens keys (creating them) and sets
// typed values, raising EMachineError on the first failure so that the caller's batch is
// abandoned as a whole.
#include "platform/registry/Registry.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class RegistryWriter {
public:
    explicit RegistryWriter(Registry& registry) : registry_(registry) {}

    // Opens `subKey` below `root` for writing, creating it with its parents.
    RegKey key(uint32_t root, std::string_view subKey);

    void sz(const RegKey& key, std::string_view name, std::string_view text);
    void expandSz(const RegKey& key, std::string_view name, std::string_view text);
    void multiSz(const RegKey& key, std::string_view name, const std::vector<std::string>& texts);
    void dword(const RegKey& key, std::string_view name, uint32_t value);
    void binary(const RegKey& key, std::string_view name, std::string_view bytes);
    // Removes a value when present.
    void remove(const RegKey& key, std::string_view name);

private:
    void set(const RegKey& key, std::string_view name, uint32_t type, std::string_view data);
    Registry& registry_;
};

} // namespace platform
