#pragma once
// The first step of every private view of the computer this program makes for itself: a new
// user and mount namespace for the calling process, in which it is the same user as outside (so
// files keep their owners and rights) and every mount is private to it.
#include <optional>
#include <string>

namespace platform {

// Only for a single-threaded process. Answers the reason the kernel refused.
std::optional<std::string> EnterPrivateUserAndMountNamespace();

// "what: " and the text of errno.
std::string ErrnoReason(const std::string& what);

} // namespace platform
