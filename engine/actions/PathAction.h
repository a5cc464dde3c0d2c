#pragma once
// path: empties or removes a folder tree, destroying every file in it through the host's
// deletion library, or creates a folder with all missing parents.
//
//   path|deletepath|<folder>[|INCLUDEPATH]     path|createpath|<folder>
#include "common/StringList.h"

#include <string>

class TMagicCleaner;

bool ExecutePathAction(TMagicCleaner& engine, const std::string& line, TStringList& protectedItems);
