/*
 * Turns a service state number into the name Windows tools print, with UNKNOWN outside the seven
 * known values.
 */
#include "platform/services/ServiceStateName.h"

namespace platform {

std::string ServiceStateName(uint32_t state) {
    // SERVICE_STOPPED (1) to SERVICE_PAUSED (7).
    static const char* const names[] = {"STOPPED", "START_PENDING",    "STOP_PENDING",
                                        "RUNNING", "CONTINUE_PENDING", "PAUSE_PENDING",
                                        "PAUSED"};
    // For example, 4 gives names[3], RUNNING; 0 and 8 give UNKNOWN.
    return state >= 1 && state <= 7 ? names[state - 1] : "UNKNOWN";
}

} // namespace platform
