#pragma once
// The texts of the deletion library's result codes (and of the engine's own -1).
#include "engine/hostlib/HostlibExport.h"

#include <cstdint>
#include <string>

// Sets `text` to the message of `code` ("" for a code without one). True only when the code is
// not 0 and a text exists.
TRALVINE64_EXPORT bool DeletionErrorText(int32_t code, std::string& text);
