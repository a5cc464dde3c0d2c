#pragma once
// The Windows-version names an indicator may test ("OSW7", "OSW10", ...), each for exactly one
// level. Shared with the plug-in linter, which knows the names the engine knows.
#include "system/USystemLevel.h"

#include <array>
#include <string_view>

struct OsIndicatorName {
    std::string_view name; // upper case
    TOsEnum os;
};

extern const std::array<OsIndicatorName, 15> OsIndicatorNames;
