#pragma once
// The command line of tralvine-plugin, word by word: picks the command and runs it. Usage
// errors print a message on `err` and answer 64.
#include <ostream>
#include <string>
#include <vector>

namespace cli {

// `args` without the program name. Answers the exit status.
int RunTralvinePlugin(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

} // namespace cli
