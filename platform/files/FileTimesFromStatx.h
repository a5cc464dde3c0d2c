#pragma once
// The Windows times of a file whose statx facts a caller read already (a walk over many files
// reads each once); a set creation time wins over the birth time, as ReadTimes does.
#include "platform/files/HostFileMetadata.h"

#include <fcntl.h>
#include <string>
#include <sys/stat.h>

namespace platform {

FileTimes TimesFromStatx(const std::string& hostPath, const struct statx& facts);

} // namespace platform
