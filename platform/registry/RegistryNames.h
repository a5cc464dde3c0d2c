#pragma once
// Key and value names as the store compares them. Windows compares registry names by their
// upper-case UTF-16 form and lists subkeys in that order; the store keeps that form as
// big-endian UTF-16 bytes, whose byte order is exactly the order of UTF-16 units.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform::registry_detail {

std::string FoldedName(std::string_view utf8);

// The names of a subkey path. Runs of backslashes count as one and a trailing backslash is
// tolerated. A leading backslash is refused (ERROR_BAD_PATHNAME) unless `leadingBackslashOk`:
// Windows accepts it below HKEY_CLASSES_ROOT only. Answers a Windows error code.
uint32_t SplitSubKeyPath(std::string_view subKey, bool leadingBackslashOk,
                         std::vector<std::string_view>& names);

// Windows' limit for one key name, in UTF-16 units.
inline constexpr std::size_t kMaxKeyNameLength = 255;
std::size_t Utf16Length(std::string_view utf8);

} // namespace platform::registry_detail
