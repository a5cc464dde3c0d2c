#pragma once
// Typed reads of one value of an open key: the text of a string value (REG_SZ or REG_EXPAND_SZ,
// not expanded) and the number of a REG_DWORD.
#include "platform/registry/RegKey.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// Nothing when the value is missing, cannot be read or holds another type.
std::optional<std::string> ReadStringValue(const RegKey& key, std::string_view name);
std::optional<uint32_t> ReadDwordValue(const RegKey& key, std::string_view name);

} // namespace platform
