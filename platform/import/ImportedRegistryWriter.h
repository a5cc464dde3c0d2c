#pragma once
// Writes imported keys and values into a machine's registry (with full rights, inside the
// caller's batch), counting them. A failure raises EImportError naming the key.
#include "platform/registry/Registry.h"

#include <cstddef>
#include <string_view>
#include <vector>

namespace platform {

class ImportedRegistryWriter {
public:
    explicit ImportedRegistryWriter(Registry& registry) : registry_(registry) {}

    // The key at a full path ("HKEY_LOCAL_MACHINE\SOFTWARE\Vendor"), made with the keys on its
    // way. Only HKEY_LOCAL_MACHINE and HKEY_USERS are stored roots.
    RegKey key(std::string_view fullPath);
    RegKey child(const RegKey& parent, std::string_view name);
    void value(const RegKey& key, const RegValue& value);
    void values(const RegKey& key, const std::vector<RegValue>& values);

    std::size_t keyCount() const { return keys_; }
    std::size_t valueCount() const { return values_; }

private:
    Registry& registry_;
    std::size_t keys_ = 0;
    std::size_t values_ = 0;
};

} // namespace platform
