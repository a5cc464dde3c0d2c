#pragma once
// Waits let the front end keep its window alive through this hook: the editor installs its
// event processing, the CLI leaves it empty.
#include <functional>

namespace platform {

void processMessages();
// An empty function removes the hook.
void setProcessMessagesHook(std::function<void()> hook);

} // namespace platform
