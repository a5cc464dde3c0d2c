#pragma once
// The usage text of tralvine-plugin.
#include <ostream>

namespace cli {

void PrintUsage(std::ostream& out);

} // namespace cli
