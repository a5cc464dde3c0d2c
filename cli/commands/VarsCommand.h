#pragma once
// tralvine-plugin vars [--machine DIR]: the engine's global path variables of a machine, one
// NAME=VALUE line each, in the engine's order.
#include <ostream>
#include <string>
#include <vector>

namespace cli {

// `args` are the words after "vars". Answers the exit status (0); raises UsageError for a wrong
// command line.
int RunVarsCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

} // namespace cli
