#pragma once
// The rights a token receives on a key. Windows decides them when a key is opened or created:
// a token that may not change a key gets read rights only, and asking for more is refused.
#include "platform/registry/RegistryTypes.h"

#include <cstdint>

namespace platform::registry_detail {

inline constexpr uint32_t kKeyWriteRights =
    KEY_SET_VALUE | KEY_CREATE_SUB_KEY | KEY_CREATE_LINK | DELETE | WRITE_DAC | WRITE_OWNER;

// Maps generic rights and MAXIMUM_ALLOWED to key rights (the 32/64-bit view flags select no
// right and are dropped) and answers ERROR_ACCESS_DENIED when `mayWrite` is false and a right
// to change the key is asked for.
uint32_t GrantKeyAccess(uint32_t requested, bool mayWrite, uint32_t& granted);

} // namespace platform::registry_detail
