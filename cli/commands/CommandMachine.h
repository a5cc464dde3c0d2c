#pragma once
// The machine a command works on: the folder of --machine, else the default one. A folder named
// with --machine must hold a machine (UsageError "not a machine" otherwise); the default machine
// is made on first use, in a missing or empty folder only, and the command says so on standard
// error.
#include "platform/machine/Machine.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

namespace cli {

// True for a folder that does not exist yet or holds nothing: the only places a machine is made.
bool IsMissingOrEmptyFolder(const std::filesystem::path& folder);

std::unique_ptr<platform::Machine> OpenCommandMachine(const std::optional<std::string>& folder,
                                                      std::ostream& err);

} // namespace cli
