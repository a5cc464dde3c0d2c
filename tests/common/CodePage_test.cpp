/*
 * Checks conversions between Windows code pages, UTF-8 and UTF-16, and the detectors that tell
 * plain text from binary bytes and ASCII from non-ASCII. The code-page tests also cover the
 * process-wide ANSI code page, which one test changes and then sets back to 1252.
 */
#include "common/CodePage.h"
#include "common/Text.h"
#include "common/TextFileEncoding.h"
#include "common/Utf16.h"

#include <gtest/gtest.h>

namespace {

// All 256 byte values in order, NUL included.
std::string allBytes() {
    std::string s;
    for (int b = 0; b < 256; ++b)
        s += static_cast<char>(b);
    return s;
}

// For each single-byte page listed, every byte must decode to valid UTF-8 and encode back to
// itself, so even bytes the page leaves undefined must survive a round trip.
TEST(CodePage, EveryByteRoundTripsInSingleByteCodePages) {
    for (int cp : {1250, 1251, 1252, 1253, 1254, 1255, 1256, 1257, 1258, 874}) {
        const std::string utf8 = CodePageToUtf8(cp, allBytes());
        EXPECT_TRUE(IsValidUtf8(utf8)) << cp;
        EXPECT_EQ(Utf8ToCodePage(cp, utf8), allBytes()) << cp;
    }
}

// Bytes 0x81, 0x8D, 0x8F, 0x90 and 0x9D have no character in 1252 and map to the C1 characters of
// the same number (two UTF-8 bytes, C2 xx) and back again.
TEST(CodePage, Windows1252Mapping) {
    struct {
        const char* bytes;
        const char* utf8;
    } cases[] = {
        {"\x80", "€"},
        {"\xE4\xF6\xFC\xDF", "äöüß"},
        {"\x81", "\xC2\x81"},
        {"\x8D\x8F", "\xC2\x8D\xC2\x8F"},
        {"\x90\x9D", "\xC2\x90\xC2\x9D"},
        {"plain", "plain"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CodePageToUtf8(1252, c.bytes), c.utf8);
        EXPECT_EQ(Utf8ToCodePage(1252, c.utf8), c.bytes);
    }
    // Characters 1252 lacks and invalid UTF-8 become "?".
    EXPECT_EQ(Utf8ToCodePage(1252, "a\xE4\xB8\xAD\xFF"
                                   "b"),
              "a??b");
    // Only byte 0x81 and its like map to C1 characters; 0x80 stands for the euro sign, so U+0080
    // has no byte.
    EXPECT_EQ(Utf8ToCodePage(1252, "\xC2\x80"), "?"); // U+0080 is not a 1252 byte
}

// The first check relies on the default being 1252, and the setting is put back to 1252 before the
// tests that follow.
TEST(CodePage, ProcessWideSettingAndMultiByteCodePage) {
    EXPECT_EQ(AnsiCodePage(), 1252);
    SetAnsiCodePage(1251);
    EXPECT_EQ(AnsiToUtf8("\xC0"), "А");
    EXPECT_EQ(Utf8ToAnsi("я"), "\xFF");
    SetAnsiCodePage(1252);
    EXPECT_EQ(AnsiToUtf8("\xC0"), "À");
    EXPECT_EQ(CodePageToUtf8(932, "\x82\xA0"), "あ");
    EXPECT_EQ(Utf8ToCodePage(932, "あ€"), "\x82\xA0?");
    // A lead byte at the end of the text, with no byte after it, decodes to U+FFFD.
    EXPECT_EQ(CodePageToUtf8(932, "a\x82"), "a\xEF\xBF\xBD"); // a truncated character
    EXPECT_EQ(CodePageToUtf8(65001, "ok\xFF"), "ok\xEF\xBF\xBD");
    // An unknown code page converts as 1252 does.
    EXPECT_EQ(CodePageToUtf8(12345, "\x80"), "€");
}

TEST(Utf16, ConversionsAndBrokenSurrogates) {
    EXPECT_EQ(Utf8ToUtf16("a€😀"), u"a€😀");
    EXPECT_EQ(Utf16ToUtf8(u"x😀"), "x😀");
    // A lone high surrogate becomes U+FFFD, and the character after it still converts.
    EXPECT_EQ(Utf16ToUtf8(std::u16string(1, char16_t(0xD800)) + u"x"), "\xEF\xBF\xBDx");
    EXPECT_EQ(Utf8ToUtf16LeBytes("A€"), std::string("A\0\xAC\x20", 4));
    // The odd fifth byte is not a whole UTF-16 unit and is dropped.
    EXPECT_EQ(Utf16LeBytesToUtf8(std::string("A\0\xAC\x20\x41", 5)), "A€");
}

} // namespace

namespace {

using namespace std::string_literals;

TEST(TextFileEncoding, PlainTextAgainstBinaryBytes) {
    struct Case {
        std::string bytes;
        bool text;
    };
    // Splitting a literal after a hex escape, as in "Gr\xF6\xDF" "e", stops the 'e' from being
    // read as another hex digit; the s suffix keeps embedded NUL bytes in the std::string.
    const Case cases[] = {
        {"[1]\r\nName=x\r\n", true},
        {"Name=Gr\xF6\xDF"
         "e",
         true}, // ANSI
        {"Name=Gr\xC3\xB6\xC3\x9F"
         "e",
         true},                                         // UTF-8 without a mark
        {"\xEF\xBB\xBF[1]\r\nName=\xE2\x86\x92", true}, // UTF-8 with its mark
        {"", true},
        {"[1]\r\nName=a\0b"s, false},        // a NUL byte
        {"\xFF\xFE[\0"s + "1\0]\0"s, false}, // UTF-16
        {"Name=\x81\x8D\x90\x9D", false},    // undefined in 1252 and no UTF-8
        {"\xEF\xBB\xBF"
         "Name=\x81\x8D",
         false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsPlainText(c.bytes), c.text) << c.bytes;
}

} // namespace

TEST(TextFileEncoding, AsciiTextFindsAHighByteAnywhere) {
    // Blocks of 64 bytes are tested whole: a high byte at either end of a block, in a second
    // block and in the tail after the last whole block.
    const std::string ascii(131, 'a');
    EXPECT_TRUE(IsAsciiText(ascii));
    EXPECT_TRUE(IsAsciiText(""));
    EXPECT_TRUE(IsAsciiText("\x7F"));
    // 131 bytes make two whole blocks of 64 and a tail of 3: positions 0 and 63 are the ends of
    // the first block, 64 and 127 the ends of the second, 128 and 130 the tail. The prefix that
    // ends at the high byte must fail and the prefix just before it must pass.
    for (std::size_t at : {0, 63, 64, 127, 128, 130}) {
        std::string text = ascii;
        text[at] = '\x80';
        EXPECT_FALSE(IsAsciiText(text)) << at;
        EXPECT_FALSE(IsAsciiText(std::string_view(text).substr(0, at + 1))) << at;
        EXPECT_TRUE(IsAsciiText(std::string_view(text).substr(0, at))) << at;
    }
}
