#pragma once
// `reg query`, called by RunRegCommand with the parsed command line.
#include "cli/commands/RegCommandSupport.h"
#include "platform/registry/Registry.h"

#include <ostream>

namespace reg_command {

int RunRegQuery(platform::Registry& registry, const RegArguments& args, std::ostream& out,
                std::ostream& err);

} // namespace reg_command
