/*
 * Maps requested access to granted key rights. Generic and maximum-allowed bits become key rights,
 * and any write right is refused on a key the token may not change.
 */
#include "platform/registry/RegistryRights.h"

#include "platform/errors/WinError.h"

namespace platform::registry_detail {

uint32_t GrantKeyAccess(uint32_t requested, bool mayWrite, uint32_t& granted) {
    constexpr uint32_t kMapped = GENERIC_ALL | GENERIC_EXECUTE | GENERIC_WRITE | GENERIC_READ |
                                 MAXIMUM_ALLOWED | KEY_WOW64_32KEY | KEY_WOW64_64KEY;
    // Specific rights pass through unchanged; only the generic, maximum-allowed and view bits are
    // replaced.
    uint32_t rights = requested & ~kMapped;
    if (requested & (GENERIC_READ | GENERIC_EXECUTE))
        rights |= KEY_READ;
    if (requested & GENERIC_WRITE)
        rights |= KEY_WRITE;
    if (requested & GENERIC_ALL)
        rights |= KEY_ALL_ACCESS;
    if (requested & MAXIMUM_ALLOWED)
        rights |= mayWrite ? KEY_ALL_ACCESS : KEY_READ;
    // The check runs after mapping, so GENERIC_WRITE is refused too, while MAXIMUM_ALLOWED alone
    // only maps to KEY_READ and passes.
    if (!mayWrite && (rights & kKeyWriteRights))
        return ERROR_ACCESS_DENIED;
    granted = rights;
    return ERROR_SUCCESS;
}

} // namespace platform::registry_detail
