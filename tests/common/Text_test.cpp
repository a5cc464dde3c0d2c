/*
 * Checks the text helpers: trimming, ASCII-only and full case rules, case-insensitive search and
 * replace, integer parsing in the Delphi manner, file masks, and UTF-8 decoding and encoding.
 * Texts are UTF-8 throughout, and positions are byte offsets.
 */
#include "common/Text.h"

#include <gtest/gtest.h>

namespace {

TEST(Text, TrimRemovesControlCharactersAndBlanksOnly) {
    // Every byte up to 32 counts as trimmable at either end, control characters included.
    EXPECT_EQ(Trim(" \t\x01x y\r\n"), "x y");
    EXPECT_EQ(TrimLeft("  a "), "a ");
    EXPECT_EQ(TrimRight("  a \x1f"), "  a");
    EXPECT_EQ(Trim("\xC2\xA0x"), "\xC2\xA0x"); // NBSP is above 32
    EXPECT_EQ(Trim("   "), "");
}

TEST(Text, CaseRules) {
    // LowerCaseAscii changes only A to Z; the Ansi functions handle umlauts, and ß stays as it is.
    EXPECT_EQ(LowerCaseAscii("ÄbC"), "Äbc");
    EXPECT_EQ(AnsiLowerCase("ÄbC Straße"), "äbc straße");
    EXPECT_EQ(AnsiUpperCase("äöü\xFFx"), "ÄÖÜ\xFFX"); // an invalid byte stays as it is
    EXPECT_EQ(AnsiCompareText("ÄRGER", "ärger"), 0);
    EXPECT_NE(CompareTextAscii("ÄRGER", "ärger"), 0);
    EXPECT_EQ(CompareTextAscii("ABC", "abc"), 0);
    EXPECT_LT(AnsiCompareText("a", "B"), 0);
    EXPECT_LT(AnsiCompareText("ab", "abc"), 0);
    // The case-sensitive comparison puts lower case after upper case, so "a" comes after "B".
    EXPECT_GT(AnsiCompareStr("a", "B"), 0);
    // Different invalid bytes are different texts.
    EXPECT_NE(AnsiCompareText("\x81", "\x82"), 0);
    // The prefix or suffix comes first and the text to check second.
    EXPECT_TRUE(StartsTextAscii("HKEY_", "hkey_current_user"));
    EXPECT_TRUE(EndsTextAscii(".SIG", "plugin.sig"));
    EXPECT_FALSE(EndsTextAscii("long suffix", "sig"));
}

TEST(Text, SearchAndReplaceIgnoringCase) {
    // 7 is a byte offset: "Große " takes 7 bytes because ß takes two.
    EXPECT_EQ(FindTextIgnoreCase("Große ÄPFEL", "äpfel"), 7u);
    EXPECT_EQ(FindTextIgnoreCase("abcabc", "ABC", 1), 3u);
    EXPECT_EQ(FindTextIgnoreCase("abc", "x"), std::string_view::npos);
    EXPECT_EQ(ReplaceAllIgnoreCase("%AppData%\\x\\%APPDATA%", "%appdata%", "C:"), "C:\\x\\C:");
    EXPECT_EQ(ReplaceAllIgnoreCase("Ärger ärger", "ÄRGER", "ok"), "ok ok");
    // Matches are replaced from left to right without overlap, so "aaa" becomes "ba".
    EXPECT_EQ(ReplaceAllIgnoreCase("aaa", "aa", "b"), "ba");
    EXPECT_EQ(ReplaceAllIgnoreCase("abc", "", "x"), "abc");
    EXPECT_EQ(ReplaceAll("a.b.c", ".", "::"), "a::b::c");
}

// Leading blanks are accepted, but tabs and trailing blanks are not. "$", "0x" and "x" mark hex,
// read as 32-bit two's complement, so "$FFFFFFFF" is -1 and "$80000000" is INT32_MIN. Leading
// zeros never count towards an overflow.
TEST(Text, TryStrToIntFollowsDelphiRules) {
    struct {
        const char* text;
        std::optional<int32_t> value;
    } cases[] = {
        {"0", 0},
        {"-0", 0},
        {"+12", 12},
        {" 12", 12},
        {"12 ", std::nullopt},
        {"\t12", std::nullopt},
        {"", std::nullopt},
        {" ", std::nullopt},
        {"-", std::nullopt},
        {"2147483647", 2147483647},
        {"2147483648", std::nullopt},
        {"-2147483648", INT32_MIN},
        {"-2147483649", std::nullopt},
        {"00000000000000000012", 12},
        {"$7FFFFFFF", 2147483647},
        {"$80000000", INT32_MIN},
        {"$FFFFFFFF", -1},
        {"$100000000", std::nullopt},
        {"$000000001F", 31},
        {"0x1f", 31},
        {"0X1F", 31},
        {"x1F", 31},
        {"-0x1F", -31},
        {"-$1", -1},
        {"$", std::nullopt},
        {"0x", std::nullopt},
        {"$1G", std::nullopt},
        {"12abc", std::nullopt},
        {"1.5", std::nullopt},
        {std::string_view("12\0", 3).data(), 12}, // a C string ends at its NUL
    };
    for (const auto& c : cases)
        EXPECT_EQ(TryStrToInt(c.text), c.value) << '"' << c.text << '"';
    // Given a string_view, the embedded NUL is part of the text and makes it invalid, whereas the
    // C string case above stops at the NUL.
    EXPECT_EQ(TryStrToInt(std::string_view("12\0", 3)), std::nullopt); // an embedded NUL is text
    EXPECT_EQ(StrToIntDef("nope", -7), -7);
    EXPECT_EQ(TryStrToInt64("9223372036854775807"), INT64_MAX);
    EXPECT_EQ(TryStrToInt64("9223372036854775808"), std::nullopt);
    // 64-bit hex wraps the same way: all bits set is -1.
    EXPECT_EQ(TryStrToInt64("$FFFFFFFFFFFFFFFF"), -1);
}

// Masks match the whole name ignoring case, umlauts included; "?" takes exactly one character,
// sets such as "[0-9]" or "[!0-9]" take one character from a range, an unclosed "[" is literal,
// and a mask with no "." requires no dot in the name.
TEST(Text, MatchesMask) {
    struct {
        const char* name;
        const char* mask;
        bool matches;
    } cases[] = {
        {"file.txt", "*.txt", true},
        {"FILE.TXT", "*.txt", true},
        {"file.txt", "*.*", true},
        {"file", "*.*", false},
        {"", "*", true},
        {"", "?", false},
        {"a.log", "?.log", true},
        {"ab.log", "?.log", false},
        {"Ärger.tmp", "ä*", true},
        {"x1.tmp", "x[0-9].tmp", true},
        {"xa.tmp", "x[0-9].tmp", false},
        {"xa.tmp", "x[!0-9].tmp", true},
        {"xB", "x[abc]", true},
        {"x[1", "x[1", true},
        {"abcabcabd", "*abd", true},
        {"aaaaaaaaaaaaaaaaaaaaaaaab", "*a*a*a*a*a*a*c", false},
        {"report.tmp.bak", "*.tmp", false},
        {"Readme.TXT", "rEADME.?xt", true},
        {"abc", "a**c", true},
        {"ab", "a**c", false},
        {"a*b", "A?B", true},
        {"Ärger.TMP", "*.tmp", true},
        {"ärger.tmp", "ÄRGER.*", true},
        {"a.tmp", "Ä*", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MatchesMask(c.name, c.mask), c.matches) << c.name << " ~ " << c.mask;
}

TEST(Text, Utf8Helpers) {
    EXPECT_TRUE(IsValidUtf8("äöü €"));
    // An overlong form, a surrogate, a code point above U+10FFFF, a truncated sequence and the
    // byte 0xFF are all rejected.
    for (const char* bad : {"\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xE2\x82", "\xFF"})
        EXPECT_FALSE(IsValidUtf8(bad)) << bad;
    std::string s = "a\xFF\xE2\x82\xAC";
    std::size_t pos = 0;
    // DecodeUtf8 moves `pos` past each character; the invalid 0xFF gives U+FFFD and takes one
    // byte, so Utf8Length counts 3 characters.
    EXPECT_EQ(DecodeUtf8(s, pos), U'a');
    EXPECT_EQ(DecodeUtf8(s, pos), 0xFFFDu);
    EXPECT_EQ(DecodeUtf8(s, pos), U'€');
    EXPECT_EQ(pos, s.size());
    EXPECT_EQ(Utf8Length(s), 3u);
    std::string out;
    AppendUtf8(out, U'😀');
    EXPECT_EQ(out, "😀");
}

} // namespace
