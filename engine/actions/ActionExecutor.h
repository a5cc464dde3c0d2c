#pragma once
// The executors of the action types. Each takes the engine, the whole unsplit action line (type
// keyword included; it splits the line itself) and the plug-in's converted protected items, and
// answers true on success; false counts as one failed action. Executors report through the
// engine's DoLog, DoError and DoTrace and honour its switches (Report, CollectionMode, ...).
//
// One file per action type lives in this folder; ExecutorFor (ExecutorRegistry.cpp) maps each
// type to its executor.
#include "common/StringList.h"
#include "engine/UTreeNodeStructures.h"

#include <functional>
#include <string>
#include <string_view>

class TMagicCleaner;

using TActionExecutor = std::function<bool(TMagicCleaner& engine, const std::string& line,
                                           TStringList& protectedItems)>;

// The executor of a type; atUnknown has none (empty).
TActionExecutor ExecutorFor(TActionTyp type);

// The keyword a type is written with in plug-in lines ("file", "regex", "intern", ...).
std::string_view ActionTypeKeyword(TActionTyp type);

// Dial-up entries: the type exists in the format but does nothing and always fails.
bool ExecuteRasAction(TMagicCleaner& engine, const std::string& line, TStringList& protectedItems);
