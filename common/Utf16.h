#pragma once
// UTF-8 <-> UTF-16 (the Windows wide-string form, used by the registry's REG_SZ data and the
// deletion library's path argument).
#include <string>
#include <string_view>

std::u16string Utf8ToUtf16(std::string_view utf8);
std::string Utf16ToUtf8(std::u16string_view utf16); // unpaired surrogates become U+FFFD
// Little-endian byte forms, without terminator.
std::string Utf8ToUtf16LeBytes(std::string_view utf8);
std::string Utf16LeBytesToUtf8(std::string_view bytes); // an odd last byte is ignored
