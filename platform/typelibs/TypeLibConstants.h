#pragma once
// HRESULTs of the type-library functions and the system kinds a type library is built for.
#include <cstdint>

namespace platform {

enum : int32_t {
    TYPE_E_REGISTRYACCESS = static_cast<int32_t>(0x8002801C),
    TYPE_E_CANTLOADLIBRARY = static_cast<int32_t>(0x80029C4A),
};

// SYSKIND
enum SysKind : uint32_t { SYS_WIN16 = 0, SYS_WIN32 = 1, SYS_MAC = 2, SYS_WIN64 = 3 };

} // namespace platform
