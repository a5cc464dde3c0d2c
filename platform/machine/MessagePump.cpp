/*
 * Keeps one hook for the whole process in a function-local static; processMessages calls it when
 * one is set and otherwise does nothing.
 */
#include "platform/machine/MessagePump.h"

#include <utility>

namespace platform {

namespace {
std::function<void()>& Hook() {
    static std::function<void()> hook;
    return hook;
}
} // namespace

void processMessages() {
    if (auto& hook = Hook())
        hook();
}

void setProcessMessagesHook(std::function<void()> hook) {
    Hook() = std::move(hook);
}

} // namespace platform
