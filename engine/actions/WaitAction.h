#pragma once
// wait: pauses the run for a number of seconds, keeping the front end's window alive.
#include "common/StringList.h"

#include <string>

class TMagicCleaner;

bool ExecuteWaitAction(TMagicCleaner& engine, const std::string& line, TStringList& protectedItems);
