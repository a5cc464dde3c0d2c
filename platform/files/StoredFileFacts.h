#pragma once
// What a host file keeps for Windows in its extended attributes: the attribute bits
// ("user.DOSATTRIB") and a set creation time ("user.tralvine.creationtime"). A walk that shows
// both reads them together: one listing of the attribute names, and a read only of those that
// are set, so a file with none (nearly every file) costs one system call.
#include "platform/files/HostFileMetadata.h"

#include <cstdint>
#include <optional>
#include <string>
#include <sys/stat.h>

namespace platform {

struct StoredFileFacts {
    uint32_t attributes = 0; // the stored bits that SetFileAttributes sets
    std::optional<FILETIME> creation;
};

// The facts of the object at `hostPath`, following links; none where nothing is stored or the
// file system keeps no extended attributes.
StoredFileFacts ReadStoredFileFacts(const std::string& hostPath);
// The same for the entry `name` of the open folder `folderFd` (at `hostPath`), never following
// a link in the last place: the names are listed relative to the folder where the kernel can.
StoredFileFacts ReadStoredFileFactsAt(int folderFd, const std::string& name,
                                      const std::string& hostPath);

// AttributesOf with the stored bits already read.
uint32_t AttributesFromStored(const struct stat& st, uint32_t stored);

} // namespace platform
