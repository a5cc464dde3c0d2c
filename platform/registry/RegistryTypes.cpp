/*
 * Maps each predefined root handle to its full name; a number counts as a root exactly when it has
 * such a name.
 */
#include "platform/registry/RegistryTypes.h"

namespace platform {

std::string_view RootKeyLongName(uint32_t root) {
    switch (root) {
    case HKEY_CLASSES_ROOT:
        return "HKEY_CLASSES_ROOT";
    case HKEY_CURRENT_USER:
        return "HKEY_CURRENT_USER";
    case HKEY_LOCAL_MACHINE:
        return "HKEY_LOCAL_MACHINE";
    case HKEY_USERS:
        return "HKEY_USERS";
    case HKEY_PERFORMANCE_DATA:
        return "HKEY_PERFORMANCE_DATA";
    case HKEY_CURRENT_CONFIG:
        return "HKEY_CURRENT_CONFIG";
    case HKEY_DYN_DATA:
        return "HKEY_DYN_DATA";
    default:
        // IsRootKey depends on this empty view for any other number.
        return {};
    }
}

bool IsRootKey(uint32_t root) {
    return !RootKeyLongName(root).empty();
}

} // namespace platform
