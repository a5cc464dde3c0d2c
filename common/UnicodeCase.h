#pragma once
// Unicode simple case mapping of single code points, shared by the comparisons of Text.cpp,
// MatchesMask and TStringList. Uses the C.UTF-8 locale's tables (locale-independent); falls
// back to ASCII letters when that locale is missing.
#include <string_view>

char32_t ToLowerChar(char32_t c);
char32_t ToUpperChar(char32_t c);
// The form two characters are compared in when case is ignored (upper, then lower, so that
// e.g. U+017F LATIN SMALL LETTER LONG S meets "s").
char32_t FoldChar(char32_t c);

// Decoding for comparisons: like DecodeUtf8, but a byte that is not valid UTF-8 decodes to
// a value above U+10FFFF unique to that byte, so that two texts with different invalid bytes
// never compare equal and invalid bytes sort after every character.
char32_t DecodeForCompare(std::string_view s, std::size_t& pos);
inline constexpr char32_t kInvalidByteBase = 0x110000;
