#pragma once
// Typed value data in the byte form Windows stores: strings as UTF-16LE with a terminating null,
// multi-strings as null-terminated strings followed by one more null, DWORD and QWORD
// little-endian. The readers accept whatever bytes a value holds, as a reader on Windows must.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

std::string MakeSzData(std::string_view utf8); // REG_SZ and REG_EXPAND_SZ
std::string MakeMultiSzData(const std::vector<std::string>& strings);
std::string MakeDwordData(uint32_t value);
std::string MakeDwordBigEndianData(uint32_t value);
std::string MakeQwordData(uint64_t value);

// The text up to the first null character (or the end); an odd last byte is ignored.
std::string ReadSzData(std::string_view bytes);
// The strings up to the first empty one (the double null), as Windows' readers stop there.
std::vector<std::string> ReadMultiSzData(std::string_view bytes);
// The number when the data has exactly the size of its type, else nothing.
std::optional<uint32_t> ReadDwordData(std::string_view bytes);
std::optional<uint32_t> ReadDwordBigEndianData(std::string_view bytes);
std::optional<uint64_t> ReadQwordData(std::string_view bytes);

// "REG_SZ", "REG_DWORD", …; "REG_UNKNOWN" for a type number without a name.
std::string_view ValueTypeName(uint32_t type);
// Upper-case hex digits of every byte, "0A1B".
std::string HexBytes(std::string_view bytes);
// A value's data as a reader shows it: strings as text, multi-strings joined by "\0", numbers
// in hex ("0x1f"), anything else (and numbers of the wrong size) as hex bytes.
std::string FormatValueData(uint32_t type, std::string_view bytes);

} // namespace platform
