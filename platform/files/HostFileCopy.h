#pragma once
// Host files written as one step: copied as CopyFile does, or given new content: content,
// attributes (archive added) and last-write time. The copy is written to a temporary file beside
// the target and renamed into place, so a failed copy leaves an existing target untouched.
#include "platform/files/FileConstants.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// Opens a host file for reading without moving its access time (as Windows leaves it by
// default): a file with a second name outside the machine must not change there. Never waits
// (a FIFO opens at once). Answers the descriptor or -1 with errno set.
int OpenHostFileForReading(const std::string& hostPath);

// `replace` false keeps an existing target and fails with ERROR_FILE_EXISTS; a source that is
// no regular file (a FIFO, a device) fails with ERROR_ACCESS_DENIED. Answers false with the last
// error set.
bool CopyHostFile(const std::string& source, const std::string& target, bool replace);

// Copies the whole content of one open host file into another, from where both stand: a clone
// (reflink) where the file system can, else in the kernel, else through a buffer. On failure
// errno tells why.
enum class ContentCopy { Cloned, Copied, ReadFailed, WriteFailed };
ContentCopy CopyHostFileContent(int in, int out);

// Copies the user.* extended attributes of a host entry (the machine keeps Windows attributes
// and creation times there) onto another, links themselves rather than their targets.
void CopyUserExtendedAttributes(const std::string& from, const std::string& to);

// Writes `bytes` as the content of `target` (created or replaced) through a temporary file
// beside it that is flushed and renamed into place; the file gets `attributes` and, when given,
// the creation time of the file it replaces (the new content is the same file to Windows).
// Answers false with the last error set, leaving an existing target untouched.
bool WriteHostFile(const std::string& target, std::string_view bytes, uint32_t attributes,
                   std::optional<FILETIME> creation = std::nullopt);

} // namespace platform
