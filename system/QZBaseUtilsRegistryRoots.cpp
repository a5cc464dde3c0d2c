// Registry root names of QZBaseUtils.
#include "common/Text.h"
#include "system/QZBaseUtils.h"

#include <array>

using namespace platform;

// Only these six handles are passed to RootKeyLongName; any other value, including UnknownRootKey,
// gives an empty name.
std::string RootKeyName(uint32_t root) {
    switch (root) {
    case HKEY_CLASSES_ROOT:
    case HKEY_CURRENT_USER:
    case HKEY_LOCAL_MACHINE:
    case HKEY_USERS:
    case HKEY_CURRENT_CONFIG:
    case HKEY_DYN_DATA:
        return std::string(RootKeyLongName(root));
    default:
        return {};
    }
}

uint32_t RootKeyFromName(std::string_view name) {
    struct RootNames {
        std::string_view longName;
        std::string_view shortName;
        uint32_t root;
    };
    // The order decides nothing (the names are distinct) but is kept as the callers read it.
    static constexpr std::array<RootNames, 5> roots{{
        {"HKEY_CURRENT_USER", "HKCU", HKEY_CURRENT_USER},
        {"HKEY_LOCAL_MACHINE", "HKLM", HKEY_LOCAL_MACHINE},
        {"HKEY_CLASSES_ROOT", "HKCR", HKEY_CLASSES_ROOT},
        {"HKEY_CURRENT_CONFIG", "HKCC", HKEY_CURRENT_CONFIG},
        {"HKEY_USERS", "HKUS", HKEY_USERS},
    }};
    // Long or short names both match, ignoring ASCII case. "HKEY_DYN_DATA" and "HKU" are in no
    // row, so they give UnknownRootKey. The short name for the users root is "HKUS".
    for (const RootNames& entry : roots) {
        if (SameTextAscii(name, entry.longName) || SameTextAscii(name, entry.shortName))
            return entry.root;
    }
    return UnknownRootKey;
}
