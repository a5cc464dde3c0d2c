#pragma once
// Process rights and wait results with the numbers Windows gives them.
#include <cstdint>

namespace platform {

enum ProcessAccess : uint32_t {
    PROCESS_TERMINATE = 0x0001,
    PROCESS_QUERY_INFORMATION = 0x0400,
    PROCESS_QUERY_LIMITED_INFORMATION = 0x1000,
    SYNCHRONIZE = 0x00100000,
    PROCESS_ALL_ACCESS = 0x001FFFFF,
};

enum WaitResult : uint32_t {
    WAIT_OBJECT_0 = 0,
    WAIT_TIMEOUT = 258,
    WAIT_FAILED = 0xFFFFFFFF,
};
inline constexpr uint32_t INFINITE = 0xFFFFFFFF;
// GetExitCodeProcess of a process that still runs.
inline constexpr uint32_t STILL_ACTIVE = 259;

} // namespace platform
