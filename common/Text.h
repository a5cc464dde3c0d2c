#pragma once
// Text helpers shared by every layer. Texts are UTF-8. "Ascii" variants change or compare only
// the letters A-Z/a-z; the others use Unicode simple case mapping (locale-independent C.UTF-8
// tables), as the Windows locale-aware functions do for the user's default locale.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Trimming of every character with code <= 32 (Delphi Trim, TrimLeft, TrimRight).
std::string Trim(std::string_view s);
std::string TrimLeft(std::string_view s);
std::string TrimRight(std::string_view s);
// Trim without a copy: the trimmed part of `s`.
std::string_view TrimView(std::string_view s);

std::string LowerCaseAscii(std::string_view s);
std::string UpperCaseAscii(std::string_view s);
std::string AnsiLowerCase(std::string_view s); // Unicode
std::string AnsiUpperCase(std::string_view s); // Unicode

// <0, 0, >0. Ascii: A-Z folded only. Ansi: Unicode case folding, then code point order.
int CompareTextAscii(std::string_view a, std::string_view b);
int AnsiCompareText(std::string_view a, std::string_view b);
int AnsiCompareStr(std::string_view a, std::string_view b); // case-sensitive, code point order
inline bool SameTextAscii(std::string_view a, std::string_view b) {
    return a.size() == b.size() && CompareTextAscii(a, b) == 0;
}
inline bool AnsiSameText(std::string_view a, std::string_view b) {
    return AnsiCompareText(a, b) == 0;
}

bool StartsTextAscii(std::string_view prefix, std::string_view s);
bool EndsTextAscii(std::string_view suffix, std::string_view s);
// Position of `needle` in `haystack` ignoring the case of A-Z only, or npos.
std::size_t FindTextAscii(std::string_view haystack, std::string_view needle, std::size_t from = 0);
// Position of `needle` in `haystack` ignoring case (Unicode), or npos.
std::size_t FindTextIgnoreCase(std::string_view haystack, std::string_view needle,
                               std::size_t from = 0);
// Replaces every occurrence of `from` ignoring case (Unicode); an empty `from` changes nothing.
std::string ReplaceAllIgnoreCase(std::string_view s, std::string_view from, std::string_view to);
std::string ReplaceAll(std::string_view s, std::string_view from, std::string_view to);

// Delphi TryStrToInt: optional leading blanks, optional sign, decimal digits or "$"/"0x"/"x"
// followed by hexadecimal digits; out of 32-bit range or anything else is no integer.
// Hexadecimal texts up to 8 digits wrap into the negative range as Delphi's Val does.
std::optional<int32_t> TryStrToInt(std::string_view s);
int32_t StrToIntDef(std::string_view s, int32_t def);
std::optional<int64_t> TryStrToInt64(std::string_view s);
// The value of one hexadecimal digit (either case), or -1.
int HexDigitValue(char c);

// File-name mask matching: "*" any run, "?" one character, "[abc]", "[a-z]", "[!a-z]" sets;
// letters compared ignoring case (Unicode). An unclosed "[" is taken literally.
bool MatchesMask(std::string_view name, std::string_view mask);

// UTF-8 helpers.
bool IsValidUtf8(std::string_view s);
// Decodes one code point at `pos` and advances it; invalid bytes decode as U+FFFD one byte each.
char32_t DecodeUtf8(std::string_view s, std::size_t& pos);
void AppendUtf8(std::string& out, char32_t c);
std::size_t Utf8Length(std::string_view s); // code points
