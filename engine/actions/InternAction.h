#pragma once
// intern: the internal actions. intern_1 ... intern_8 are the built-in browser tweaks
// (BrowserTweaks.h); every other internal action, and any line containing "|sage_" in any
// case, is the host's business and goes to OnDoInternAction (false without a handler).
#include "common/StringList.h"

#include <string>

class TMagicCleaner;

bool ExecuteInternAction(TMagicCleaner& engine, const std::string& line,
                         TStringList& protectedItems);

// The number of the built-in tweak a line selects (1 to 8), or 0 for a host action.
int BrowserTweakNumber(const std::string& line);
