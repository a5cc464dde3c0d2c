#pragma once
// The usage text of tralvine-plugin, whole or for one command.
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace cli {

void PrintUsage(std::ostream& out);
// The usage of one command ("run", "sc"...); false for a command it does not know.
bool PrintCommandUsage(std::string_view command, std::ostream& out);
// True when the words of a command hold "--help", "-h" or "/?".
bool AsksForHelp(const std::vector<std::string>& args);

} // namespace cli
