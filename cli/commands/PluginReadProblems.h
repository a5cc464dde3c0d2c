#pragma once
// Why a plug-in file gave the engine nothing to run: no such section, header lines the reader
// does not take for headers, or a variable line that raised an error. The log keeps the
// editor's lines; these go to standard error so the author learns what was not found.
#include "engine/PathVariables.h"
#include "engine/UMagicCleaner.h"

#include <string>
#include <vector>

namespace cli {

// One text per problem found in the plug-in at `hostFile` (read as the engine reads it) for
// `section`; empty when none can be named.
std::vector<std::string> PluginReadProblems(TMagicCleaner& engine, const std::string& hostFile,
                                            const std::string& section,
                                            const TVariablePrompt& prompt);

} // namespace cli
