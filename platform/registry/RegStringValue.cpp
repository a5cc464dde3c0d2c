/*
 * Reads one value through queryValue's type-and-data form and decodes it only when its type
 * matches. Any error or any other type yields nothing, and REG_EXPAND_SZ text comes back
 * unexpanded.
 */
#include "platform/registry/RegStringValue.h"

#include "platform/registry/RegValueData.h"

namespace platform {

std::optional<std::string> ReadStringValue(const RegKey& key, std::string_view name) {
    uint32_t type = REG_NONE;
    std::string data;
    if (key.queryValue(name, type, data) != ERROR_SUCCESS ||
        (type != REG_SZ && type != REG_EXPAND_SZ))
        return std::nullopt;
    return ReadSzData(data);
}

std::optional<uint32_t> ReadDwordValue(const RegKey& key, std::string_view name) {
    uint32_t type = REG_NONE;
    std::string data;
    if (key.queryValue(name, type, data) != ERROR_SUCCESS || type != REG_DWORD)
        return std::nullopt;
    // ReadDwordData also yields nothing when the data is not exactly 4 bytes.
    return ReadDwordData(data);
}

} // namespace platform
