#pragma once
// Puts another machine in the current machine's place for a while (a preview runs on a copy)
// without closing the current one, which callers may still hold.
#include "platform/machine/Machine.h"

#include <memory>

namespace platform {

// Sets the current machine and hands back the one it replaces, still open.
std::unique_ptr<Machine> ExchangeCurrentMachine(std::unique_ptr<Machine> machine);

} // namespace platform
