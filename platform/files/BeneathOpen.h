#pragma once
// openat2 with RESOLVE_BENEATH: opens a path relative to a drive root and fails (EXDEV) instead
// of leaving the root by "..", an absolute symbolic link or a link that climbs out. Without
// kernel support every call fails with ENOSYS and callers take their step-by-step path.
#include <string>
#include <vector>

namespace platform {

class DriveMap;

// `relative` is "." for the root itself. Answers the descriptor or -1 with errno set.
int OpenBeneath(int rootFd, const char* relative, int flags);
bool BeneathOpenSupported();
// OpenBeneath that refuses every symbolic link as well, on the way and in the last place
// (ELOOP): a path it opens is its own final path below the root.
int OpenBeneathWithoutLinks(int rootFd, const char* relative, int flags);

// Opens `relative` beneath the drive folder `root`, itself opened for the call (a root swapped
// for a link is refused). -1 with errno set.
int OpenBeneathRoot(const std::string& root, const char* relative, int flags);
// Opens `hostPath`, a path inside one of `drives`, beneath that drive's root (the innermost one
// when drive folders nest), so that a link swapped in since the path was resolved cannot lead
// out of the drive (EXDEV). Without kernel support the path opens as it stands.
int OpenBeneathDrive(const DriveMap& drives, const std::string& hostPath, int flags);

// The part of `hostPath` below `root` ("." for the root itself); `hostPath` lies in `root`.
std::string RelativeToRoot(const std::string& root, const std::string& hostPath);
// The names below a drive root as a relative host path ("." for none).
std::string RelativeOfNames(const std::vector<std::string>& names);

} // namespace platform
