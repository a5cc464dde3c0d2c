#pragma once
// tralvine-plugin machine init|info|set|path: create, inspect and change machine folders.
#include <ostream>
#include <string>
#include <vector>

namespace cli {

// `args` are the words after "machine". Answers the exit status: 0 done, 1 failed (message on
// `err`); raises UsageError for a wrong command line.
int RunMachineCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

} // namespace cli
