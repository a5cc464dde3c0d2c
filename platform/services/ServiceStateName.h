#pragma once
// The name of a service's run state as Windows' tools print it ("RUNNING", "STOP_PENDING").
#include <cstdint>
#include <string>

namespace platform {

// "UNKNOWN" for a number that names no state.
std::string ServiceStateName(uint32_t state);

} // namespace platform
