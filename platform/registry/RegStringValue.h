#pragma once
// The text of a string value (REG_SZ or REG_EXPAND_SZ, not expanded) of an open key.
#include "platform/registry/RegKey.h"

#include <optional>
#include <string>
#include <string_view>

namespace platform {

// Nothing when the value is missing, cannot be read or holds another type.
std::optional<std::string> ReadStringValue(const RegKey& key, std::string_view name);

} // namespace platform
