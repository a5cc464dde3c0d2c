#pragma once
// openat2 with RESOLVE_BENEATH: opens a path relative to a drive root and fails (EXDEV) instead
// of leaving the root by "..", an absolute symbolic link or a link that climbs out. Without
// kernel support every call fails with ENOSYS and callers take their step-by-step path.
#include <string>

namespace platform {

// `relative` is "." for the root itself. Answers the descriptor or -1 with errno set.
int OpenBeneath(int rootFd, const char* relative, int flags);
bool BeneathOpenSupported();

// The part of `hostPath` below `root` ("." for the root itself); `hostPath` lies in `root`.
std::string RelativeToRoot(const std::string& root, const std::string& hostPath);

} // namespace platform
