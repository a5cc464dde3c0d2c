// Wine registry files: every value form the files use, escapes, and files that are no registry.
#include "platform/import/ImportError.h"
#include "platform/import/WineRegistryFile.h"
#include "tests/platform/import/support/ImportFixtures.h"

#include <gtest/gtest.h>

namespace {

using namespace platform;
using import_testing::Dword;
using import_testing::Sz;

// One key holds one value of each form. The test compares name, type and bytes in the order the
// file lists them.
TEST(WineRegistryFile, ReadsEveryValueFormByteForByte) {
    const std::string text = "WINE REGISTRY Version 2\n"
                             ";; All keys relative to \\\\User\\\\S-1-5-21-0-0-0-1000\n"
                             "\n"
                             "#arch=win64\n"
                             "\n"
                             "[Software\\\\Vendor\\\\M\\x00fcller] 1600000000\r\n"
                             "#time=1d6a1b2c3d4e5f6\n"
                             "@=\"default\"\n"
                             "\"Quote \\\"q\\\" and \\\\\"=\"tab\\there\"\n"
                             "\"Expand\"=str(2):\"%TEMP%\\\\x\"\n"
                             "\"Multi\"=str(7):\"a\\0b\\0\"\n"
                             "\"Count\"=dword:0000002a\n"
                             "\"Blob\"=hex:01,ff,\\\n"
                             "  00,7f\n"
                             "\"Q\"=hex(b):01,00,00,00,00,00,00,00\n"
                             "\"Odd\"=hex(ffff0012):aa\n"
                             "\"Octal\"=\"\\101\\0\"\n"
                             "\"Empty\"=hex(0):\n"
                             "\n"
                             "[Software\\\\Link] 1600000000\n"
                             "#link\n"
                             "\"SymbolicLinkValue\"=hex(6):5c,00\n";
    const WineRegistryFile file = ParseWineRegistry(text, "user.reg");
    // The \\User\\SID header becomes a path under HKEY_USERS.
    EXPECT_EQ(file.root, "HKEY_USERS\\S-1-5-21-0-0-0-1000");
    EXPECT_TRUE(file.win64);
    ASSERT_EQ(file.keys.size(), 2u);
    const WineRegistryKey& key = file.keys[0];
    EXPECT_EQ(key.path, "Software\\Vendor\\M\xC3\xBCller");
    EXPECT_EQ(key.writeTime, 0x1d6a1b2c3d4e5f6); // #time wins over the unix seconds
    EXPECT_FALSE(key.isLink);
    EXPECT_TRUE(file.keys[1].isLink);

    struct Expected {
        const char* name;
        uint32_t type;
        std::string data;
    };
    // str(2) gives REG_EXPAND_SZ, str(7) gives REG_MULTI_SZ and hex(b) gives REG_QWORD. hex(0)
    // with no bytes gives REG_NONE with empty data, and hex with an unnamed number keeps that
    // number as the type. \101 is an octal escape giving A.
    const std::vector<Expected> expected = {
        {"", REG_SZ, Sz("default")},
        {"Quote \"q\" and \\", REG_SZ, Sz("tab\there")},
        {"Expand", REG_EXPAND_SZ, Sz("%TEMP%\\x")},
        {"Multi", REG_MULTI_SZ, Sz(std::string("a\0b\0", 4))},
        {"Count", REG_DWORD, Dword(42)},
        {"Blob", REG_BINARY, std::string("\x01\xff\x00\x7f", 4)},
        {"Q", REG_QWORD, std::string("\x01\0\0\0\0\0\0\0", 8)},
        {"Odd", 0xffff0012u, "\xaa"},
        {"Octal", REG_SZ, Sz(std::string("A\0", 2))},
        {"Empty", REG_NONE, ""},
    };
    ASSERT_EQ(key.values.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(key.values[i].name, expected[i].name) << i;
        EXPECT_EQ(key.values[i].type, expected[i].type) << expected[i].name;
        EXPECT_EQ(key.values[i].data, expected[i].data) << expected[i].name;
    }
}

// Worked: [A] 0 becomes 0 × 10,000,000 + 116444736000000000. [B] has no time and keeps 0.
TEST(WineRegistryFile, KeyTimesInUnixSecondsBecomeFileTimes) {
    const WineRegistryFile file = ParseWineRegistry(
        "WINE REGISTRY Version 2\n;; All keys relative to \\\\Machine\n[A] 0\n[B]\n", "s.reg");
    EXPECT_EQ(file.root, "HKEY_LOCAL_MACHINE");
    ASSERT_EQ(file.keys.size(), 2u);
    EXPECT_EQ(file.keys[0].writeTime, 116444736000000000LL);
    EXPECT_EQ(file.keys[1].writeTime, 0);
}

TEST(WineRegistryFile, TextsThatAreNoRegistryNameFileAndLine) {
    const std::string head = "WINE REGISTRY Version 2\n;; All keys relative to \\\\Machine\n";
    // Each case pairs a text with the start its error message must have: the file name, then the
    // failing line. The cases are a wrong first line (1), a value before any key (3), a bad hex
    // digit, a nine-digit dword, an unterminated string, an unknown value form, an unknown root
    // (2), and a header with no root line, which names only the file.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"REGEDIT4\n", "f.reg:1:"},
        {head + "\"v\"=dword:1\n", "f.reg:3:"},
        {head + "[K]\n\"v\"=hex:0g\n", "f.reg:4:"},
        {head + "[K]\n\"v\"=dword:123456789\n", "f.reg:4:"},
        {head + "[K]\n\"v\"=\"unterminated\n", "f.reg:4:"},
        {head + "[K]\n\"v\"=wide:1\n", "f.reg:4:"},
        {"WINE REGISTRY Version 2\n;; All keys relative to \\\\Elsewhere\n", "f.reg:2:"},
        {"WINE REGISTRY Version 2\n[K]\n", "f.reg:"},
    };
    for (const auto& [text, where] : cases) {
        try {
            ParseWineRegistry(text, "f.reg");
            ADD_FAILURE() << "accepted: " << text;
        } catch (const EImportError& e) {
            // rfind from position 0 returns 0 only when the message starts with the expected text.
            EXPECT_EQ(std::string(e.what()).rfind(where, 0), 0u) << e.what();
        }
    }
}

} // namespace
