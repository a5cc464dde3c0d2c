#pragma once
// A PID namespace of its own for the rest of a process's work: its first process is the
// namespace's init, and when it ends the kernel ends every process started beneath it, however
// it was started and whatever it did to its environment. Its /proc shows the namespace alone,
// so process ids, listings and signals agree inside it.
#include <optional>
#include <string>

namespace platform {

// Whether a process in a private user and mount namespace can make one (probed once, in a
// throwaway child).
bool PrivatePidNamespaceAvailable();

// For a single-threaded process inside a private user and mount namespace (EnterPrivateOverlay).
// Returns in the namespace's first process with nothing; the calling process itself only waits
// for that process and ends with its exit status, never returning. Answers the reason where the
// kernel refuses; the process can then start no further child.
std::optional<std::string> MoveIntoPidNamespace();

} // namespace platform
