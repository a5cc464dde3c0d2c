#pragma once
// Windows attributes and times of host files. Read-only is the absence of every write
// permission bit of a file; hidden, system, archive (and the other bits Windows lets a caller
// set) live in the "user.DOSATTRIB" extended attribute as hex text ("0x22"). A folder's
// read-only bit lives there too, since Windows does not stop changes inside a read-only folder.
// On a file system without extended attributes only read-only and directory are kept.
// The creation time is the file system's birth time, unless one was set: the host cannot set
// birth times, so a set creation time lives in "user.tralvine.creationtime".
#include "platform/files/FileConstants.h"

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <sys/stat.h>

namespace platform {

struct FileTimes {
    FILETIME creation = 0;
    FILETIME lastAccess = 0;
    FILETIME lastWrite = 0;
};

FILETIME FileTimeFromTimespec(const timespec& t);
timespec TimespecFromFileTime(FILETIME t);

// Attributes from the stat of the object at `hostPath` (a link itself gives the reparse-point
// attribute only). Never INVALID_FILE_ATTRIBUTES.
uint32_t AttributesOf(const std::string& hostPath, const struct stat& st);
// Reads the attributes, following links; INVALID_FILE_ATTRIBUTES with the last error set.
uint32_t ReadAttributes(const std::string& hostPath);
// Sets the attributes that SetFileAttributes sets (read-only, hidden, system, archive,
// temporary, offline, not-content-indexed; FILE_ATTRIBUTE_NORMAL clears them).
bool WriteAttributes(const std::string& hostPath, uint32_t attributes);

bool ReadTimes(const std::string& hostPath, FileTimes& times);
// Sets the times given, leaves the others.
bool WriteTimes(const std::string& hostPath, const std::optional<FILETIME>& creation,
                const std::optional<FILETIME>& lastAccess,
                const std::optional<FILETIME>& lastWrite);

// True for a file (not a folder) whose write permission bits are all clear.
bool IsReadOnlyFile(const struct stat& st);

} // namespace platform
