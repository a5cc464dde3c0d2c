#pragma once
// Every name the global path-variable list can hold on some machine ("%APPDATA%", "%OPERA6%",
// ...), with its percent signs, in the spelling of the plug-in format. A machine's own list may
// lack some (a folder the version does not have, a browser that is not installed).
#include <string_view>
#include <vector>

const std::vector<std::string_view>& KnownGlobalVariableNames();
