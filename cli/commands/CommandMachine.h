#pragma once
// The machine a command works on: the folder of --machine, else the default one. A folder that
// holds no machine yet gets a new one, and the command says so on standard error.
#include "platform/machine/Machine.h"

#include <memory>
#include <optional>
#include <ostream>
#include <string>

namespace cli {

std::unique_ptr<platform::Machine> OpenCommandMachine(const std::optional<std::string>& folder,
                                                      std::ostream& err);

} // namespace cli
