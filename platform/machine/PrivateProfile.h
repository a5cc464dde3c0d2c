#pragma once
// The Windows private-profile functions over a machine's files (GetPrivateProfileString,
// GetPrivateProfileSection, WritePrivateProfileString), with the reading and writing rules of
// ProfileText. A file name without a folder names a file in the Windows folder, as on Windows.
// Reads of a missing or unreadable file find nothing. A change rewrites the file in one step
// (FileSystem::writeFile): a failed write leaves it as it was; a change that changes nothing
// writes nothing, so deleting from a missing file creates none. Failures answer false with the
// last error set (ERROR_PATH_NOT_FOUND for a missing folder, ERROR_ACCESS_DENIED for a
// read-only file, a file that is not a regular file or a place the token may not change,
// ERROR_INVALID_DATA for a file whose text would not be written back as it was read, such as
// one with NUL bytes that is not UTF-16, or whose new text would be read back in another
// encoding).
#include "platform/machine/Machine.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The key's value with one pair of enclosing quotes removed; nothing when the file, the section
// or the key is missing.
std::optional<std::string> GetPrivateProfileValue(Machine& machine, std::string_view file,
                                                  std::string_view section, std::string_view key);
// The key names of a section (GetPrivateProfileString without key name).
std::vector<std::string> GetPrivateProfileKeyNames(Machine& machine, std::string_view file,
                                                   std::string_view section);
// The same for a caller that must tell an unreadable file from a missing one: nothing, with the
// last error set, when the file is there but cannot be read (a FIFO, a folder, no access).
std::optional<std::vector<std::string>>
ReadPrivateProfileKeyNames(Machine& machine, std::string_view file, std::string_view section);
// The section's "key=value" lines (GetPrivateProfileSection).
std::vector<std::string> GetPrivateProfileSection(Machine& machine, std::string_view file,
                                                  std::string_view section);

// WritePrivateProfileString(section, key, value): creates the file and the section as needed.
bool WritePrivateProfileValue(Machine& machine, std::string_view file, std::string_view section,
                              std::string_view key, std::string_view value);
// WritePrivateProfileString(section, key, NULL).
bool DeletePrivateProfileKey(Machine& machine, std::string_view file, std::string_view section,
                             std::string_view key);
// WritePrivateProfileString(section, NULL, NULL).
bool ErasePrivateProfileSection(Machine& machine, std::string_view file, std::string_view section);

// The Windows path the functions use for `file`.
std::string PrivateProfilePath(const Machine& machine, std::string_view file);

} // namespace platform
