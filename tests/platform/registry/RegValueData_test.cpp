/*
 * Checks the helpers that turn typed data into the bytes a registry value holds and back again.
 * The Make functions write strings as little-endian UTF-16 with a terminating null and numbers in
 * the named byte order. The Read functions decode those bytes, also when they are short,
 * unterminated or oddly sized.
 */
#include "platform/registry/RegValueData.h"

#include <gtest/gtest.h>

using namespace platform;
using namespace std::string_literals;

TEST(RegValueData, BuildsTheBytesWindowsStores) {
    EXPECT_EQ(MakeSzData("A\xC3\xA9"), "A\0\xE9\0\0\0"s); // "Aé" + null
    EXPECT_EQ(MakeSzData(""), "\0\0"s);
    // Each string is its UTF-16 units plus a two-byte null, and the list ends with one more
    // two-byte null, so {"a", "bc"} takes 2+2 + 4+2 + 2 = 12 bytes.
    EXPECT_EQ(MakeMultiSzData({"a", "bc"}), "a\0\0\0b\0c\0\0\0\0\0"s);
    EXPECT_EQ(MakeMultiSzData({}), "\0\0"s);
    EXPECT_EQ(MakeDwordData(0x01020304), "\x04\x03\x02\x01"s);
    EXPECT_EQ(MakeDwordBigEndianData(0x01020304), "\x01\x02\x03\x04"s);
    EXPECT_EQ(MakeQwordData(0x0102030405060708ULL), "\x08\x07\x06\x05\x04\x03\x02\x01"s);
}

TEST(RegValueData, ReadsWhateverBytesAValueHolds) {
    EXPECT_EQ(ReadSzData(MakeSzData("Gr\xC3\xBC\xC3\x9F"
                                    "e")),
              "Gr\xC3\xBC\xC3\x9F"
              "e");
    EXPECT_EQ(ReadSzData("a\0b"s), "a");       // unterminated, odd last byte ignored
    EXPECT_EQ(ReadSzData("a\0\0\0b\0"s), "a"); // stops at the first null
    EXPECT_EQ(ReadSzData(""), "");
    EXPECT_EQ(ReadMultiSzData(MakeMultiSzData({"x", "yz"})), (std::vector<std::string>{"x", "yz"}));
    // Windows' readers stop at the first empty string.
    EXPECT_EQ(ReadMultiSzData("a\0\0\0\0\0b\0\0\0"s), (std::vector<std::string>{"a"}));
    EXPECT_EQ(ReadMultiSzData("a\0b\0"s), (std::vector<std::string>{"ab"})); // no terminator
    EXPECT_EQ(ReadDwordData(MakeDwordData(0xDEADBEEF)), 0xDEADBEEFu);
    EXPECT_EQ(ReadDwordBigEndianData(MakeDwordBigEndianData(7)), 7u);
    EXPECT_EQ(ReadQwordData(MakeQwordData(~0ULL)), ~0ULL);
    // Data whose length does not fit the type reads as empty: 3 bytes are too few for a DWORD, and
    // the 4 bytes of a DWORD are too few for a QWORD.
    EXPECT_FALSE(ReadDwordData("\x01\x02\x03"s));
    EXPECT_FALSE(ReadQwordData(MakeDwordData(1)));
}
