// Export of a key tree to the registry editor's text format: every value type, escaping, the
// folding of byte lists, keys without values, the Remove and Append switches, the file's
// encoding, and the walk underneath.
#include "common/TextFileEncoding.h"
#include "tests/system/support/RegistryFixture.h"

#include <gtest/gtest.h>

using namespace platform;
using namespace std::string_literals;
using registry_testing::RegistryFixture;

namespace {

// Returns the bytes 0, 1, ..., count-1, so Bytes(30) ends with 0x1d as in the expected export.
std::string Bytes(int count) {
    std::string bytes;
    for (int i = 0; i < count; ++i)
        bytes += static_cast<char>(i);
    return bytes;
}

class ExRegistryExport : public RegistryFixture {
protected:
    // Builds one key with a value of each kind, a zero-length binary value, a two-level subkey and
    // a subkey with no values, then opens Tool through the fixture for every test.
    void SetUp() override {
        const std::string key = "Software\\Vendor\\Tool";
        box.setString(HKEY_CURRENT_USER, key, "", "default text");
        box.setString(HKEY_CURRENT_USER, key, "Quote\"And\\Slash", "C:\\Path \"x\"");
        box.setDword(HKEY_CURRENT_USER, key, "Count", 255);
        box.setRegistryValue(HKEY_CURRENT_USER, key, "Bin", REG_BINARY, Bytes(30));
        // The expected export has no line for this empty binary value, while Walk still reports
        // it.
        box.setRegistryValue(HKEY_CURRENT_USER, key, "Empty", REG_BINARY, "");
        box.setRegistryValue(HKEY_CURRENT_USER, key, "Big", REG_QWORD, MakeQwordData(0x0102));
        box.setRegistryValue(HKEY_CURRENT_USER, key, "Expand", REG_EXPAND_SZ, MakeSzData("%A%"));
        box.setRegistryValue(HKEY_CURRENT_USER, key, "Multi", REG_MULTI_SZ,
                             MakeMultiSzData({"a", "b"}));
        box.setString(HKEY_CURRENT_USER, key + "\\Sub\\Deep", "v", "1");
        RegKey bare;
        ASSERT_EQ(
            machine.registry().createKey(HKEY_CURRENT_USER, key + "\\Bare", KEY_ALL_ACCESS, bare),
            ERROR_SUCCESS);
        open(HKEY_CURRENT_USER, key);
    }
    const std::string file = machine.tempPath() + "out.reg";
};

// Values appear in the order they were set, the default value as @; keys follow in walk order
// Bare, Sub, Sub\Deep, each block ends with an empty line, and Sub gets a key line though it holds
// no values. QWORD 0x0102 is little-endian 02,01,... and expand and multi strings are UTF-16LE
// bytes with their terminators.
const std::string kToolExport =
    "Windows Registry Editor Version 5.00\r\n"
    "\r\n"
    "[HKEY_CURRENT_USER\\Software\\Vendor\\Tool]\r\n"
    "@=\"default text\"\r\n"
    "\"Quote\\\"And\\\\Slash\"=\"C:\\\\Path \\\"x\\\"\"\r\n"
    "\"Count\"=dword:000000ff\r\n"
    "\"Bin\"=hex:00,01,02,03,04,05,06,07,08,09,0a,0b,0c,0d,0e,0f,10,11,12,13,14,15,16,\\\r\n"
    "  17,18,19,1a,1b,1c,1d\r\n"
    "\"Big\"=hex(11):02,01,00,00,00,00,00,00\r\n"
    "\"Expand\"=hex(2):25,00,41,00,25,00,00,00\r\n"
    "\"Multi\"=hex(7):61,00,00,00,62,00,00,00,00,00\r\n"
    "\r\n"
    "[HKEY_CURRENT_USER\\Software\\Vendor\\Tool\\Bare]\r\n"
    "\r\n"
    "[HKEY_CURRENT_USER\\Software\\Vendor\\Tool\\Sub]\r\n"
    "\r\n"
    "[HKEY_CURRENT_USER\\Software\\Vendor\\Tool\\Sub\\Deep]\r\n"
    "\"v\"=\"1\"\r\n"
    "\r\n";

} // namespace

TEST_F(ExRegistryExport, WritesEveryTypeEscapedAndFoldedInWalkOrder) {
    reg.ExportKey(file, false, false);
    // The prefix "Bin"=hex: is 10 characters and each piece such as "16," is 3, so 23 pieces put
    // the continuation backslash at offset 79.
    EXPECT_EQ(fileBytes(file), kToolExport);
    // The first byte line ends at the piece that reaches 77 characters.
    EXPECT_EQ(kToolExport.find("\"Bin\"") + 79,
              kToolExport.find("\\\r\n  17", kToolExport.find("\"Bin\"")));
}

TEST_F(ExRegistryExport, RemoveWritesDeletionKeyLinesAndStillTheValues) {
    // With the Remove switch each key line gets a minus sign, yet its values still follow it.
    reg.ExportKey(file, true, false);
    const std::string text = fileBytes(file);
    EXPECT_NE(text.find("\r\n[-HKEY_CURRENT_USER\\Software\\Vendor\\Tool]\r\n@=\"default text\""),
              std::string::npos);
    EXPECT_NE(text.find("[-HKEY_CURRENT_USER\\Software\\Vendor\\Tool\\Sub\\Deep]\r\n\"v\"=\"1\""),
              std::string::npos);
    // No key line without the minus may appear anywhere in the file.
    EXPECT_EQ(text.find("\r\n[HKEY"), std::string::npos);
}

TEST_F(ExRegistryExport, AppendAddsKeysWithoutASecondHeaderAndReplaceStartsOver) {
    // An existing export with its own header and one key, onto which only Sub\Deep is exported.
    box.writeFile(file, "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\A]\r\n");
    open(HKEY_CURRENT_USER, "Software\\Vendor\\Tool\\Sub\\Deep");
    // Appending adds an empty line and the new key block but no second header.
    reg.ExportKey(file, false, true);
    EXPECT_EQ(fileBytes(file), "Windows Registry Editor Version 5.00\r\n\r\n"
                               "[HKEY_CURRENT_USER\\A]\r\n\r\n"
                               "[HKEY_CURRENT_USER\\Software\\Vendor\\Tool\\Sub\\Deep]\r\n"
                               "\"v\"=\"1\"\r\n\r\n");
    // Without Append the file is rewritten from the header, and key A is gone.
    reg.ExportKey(file, false, false);
    EXPECT_EQ(fileBytes(file), "Windows Registry Editor Version 5.00\r\n\r\n"
                               "[HKEY_CURRENT_USER\\Software\\Vendor\\Tool\\Sub\\Deep]\r\n"
                               "\"v\"=\"1\"\r\n\r\n");
    // Append to a file that does not exist writes a whole new file.
    reg.ExportKey(machine.tempPath() + "new.reg", false, true);
    EXPECT_EQ(fileBytes(machine.tempPath() + "new.reg"), fileBytes(file));
}

TEST_F(ExRegistryExport, DataWhoseTextFormWouldChangeItGoesOutAsBytes) {
    const std::string key = "Software\\Odd";
    // Each value here would not survive as a quoted string, so it must go out as hex(1) or hex(4)
    // bytes: a UTF-16 'a' with no terminator, a CR LF, a two-byte DWORD, extra terminators, a null
    // inside the text, an odd length and an unpaired 0xD800 unit.
    box.setRegistryValue(HKEY_CURRENT_USER, key, "unterminated", REG_SZ, "a\0"s);
    box.setRegistryValue(HKEY_CURRENT_USER, key, "two lines", REG_SZ, MakeSzData("a\r\nb"));
    box.setRegistryValue(HKEY_CURRENT_USER, key, "short dword", REG_DWORD, "\x01\x02"s);
    box.setRegistryValue(HKEY_CURRENT_USER, key, "two nulls", REG_SZ, "a\0\0\0\0\0"s);
    box.setRegistryValue(HKEY_CURRENT_USER, key, "inner null", REG_SZ, "a\0\0\0b\0\0\0"s);
    box.setRegistryValue(HKEY_CURRENT_USER, key, "odd size", REG_SZ, "a\0\0"s);
    box.setRegistryValue(HKEY_CURRENT_USER, key, "lone surrogate", REG_SZ, "\0\xD8\0\0"s);
    // A tab and an empty string do survive, so they stay in quotes, the tab unescaped.
    box.setRegistryValue(HKEY_CURRENT_USER, key, "tab", REG_SZ, MakeSzData("a\tb"));
    box.setRegistryValue(HKEY_CURRENT_USER, key, "empty", REG_SZ, MakeSzData(""));
    open(HKEY_CURRENT_USER, key);
    // ExportKeyText gives the text an export file would hold, so no file is needed here.
    EXPECT_EQ(reg.ExportKeyText(false), "Windows Registry Editor Version 5.00\r\n\r\n"
                                        "[HKEY_CURRENT_USER\\Software\\Odd]\r\n"
                                        "\"unterminated\"=hex(1):61,00\r\n"
                                        "\"two lines\"=hex(1):61,00,0d,00,0a,00,62,00,00,00\r\n"
                                        "\"short dword\"=hex(4):01,02\r\n"
                                        "\"two nulls\"=hex(1):61,00,00,00,00,00\r\n"
                                        "\"inner null\"=hex(1):61,00,00,00,62,00,00,00\r\n"
                                        "\"odd size\"=hex(1):61,00,00\r\n"
                                        "\"lone surrogate\"=hex(1):00,d8,00,00\r\n"
                                        "\"tab\"=\"a\tb\"\r\n"
                                        "\"empty\"=\"\"\r\n\r\n");
}

TEST_F(ExRegistryExport, AnsiFileUnlessACharacterDoesNotFitThenUtf16) {
    // Every character of the name and data fits the ANSI code page, so the file holds the single
    // bytes F6 and DF.
    box.setString(HKEY_CURRENT_USER, "Software\\Text", "Größe", "Maß");
    open(HKEY_CURRENT_USER, "Software\\Text");
    reg.ExportKey(file, false, false);
    EXPECT_NE(fileBytes(file).find("\"Gr\xF6\xDF"
                                   "e\"=\"Ma\xDF\""),
              std::string::npos);

    // The snowman has no ANSI form, so the whole file switches to UTF-16LE.
    box.setString(HKEY_CURRENT_USER, "Software\\Text", "Snow", "\xE2\x98\x83"); // U+2603
    reg.ExportKey(file, false, false);
    // Starting from Ansi makes the check prove that DecodeTextFile reported the encoding it found.
    TextFileEncoding encoding = TextFileEncoding::Ansi;
    const std::string text = DecodeTextFile(fileBytes(file), &encoding);
    EXPECT_EQ(encoding, TextFileEncoding::Utf16Le);
    EXPECT_NE(text.find("\"Snow\"=\"\xE2\x98\x83\""), std::string::npos);
}

TEST_F(ExRegistryExport, FailuresRaiseAndLeaveTheOldFile) {
    // Both exports below raise, and this earlier file must keep its three bytes.
    box.writeFile(file, "old");
    // Without elevation the Windows folder cannot be written.
    EXPECT_THROW(reg.ExportKey("C:\\Windows\\out.reg", false, false), EInOutError);
    // A folder that does not exist raises as well.
    EXPECT_THROW(reg.ExportKey("C:\\missing\\out.reg", false, false), EInOutError);
    EXPECT_EQ(fileBytes(file), "old");
}

TEST_F(ExRegistryExport, WalkVisitsKeysWithoutValuesOnceAndStopsOnCancel) {
    std::vector<std::string> calls;
    // Records key, name, type, size and whether data was passed, and asks to cancel at the first
    // call for a key ending in Sub.
    reg.Walk(
        [&](const std::string& key, const std::string& name, uint32_t type, const void* data,
            int32_t size, bool, bool& cancel) {
            calls.push_back(key + "|" + name + "|" + std::to_string(type) + "|" +
                            std::to_string(size) + (data ? "|data" : ""));
            if (key.ends_with("Sub"))
                cancel = true;
        },
        false, false);
    // Eight values of Tool, one call for Bare and one for Sub, whose cancel stops the walk before
    // Sub\Deep: 10 calls.
    ASSERT_EQ(calls.size(), 10u);
    // Size 26 is "default text", 12 characters plus a terminator, at two bytes each.
    EXPECT_EQ(calls[0], "Software\\Vendor\\Tool||1|26");
    // The empty binary value comes with a null data pointer, so no "|data" is added.
    EXPECT_EQ(calls[4], "Software\\Vendor\\Tool|Empty|3|0");
    // A key without values is reported once, with an empty name, type 0, size 0 and no data.
    EXPECT_EQ(calls[8], "Software\\Vendor\\Tool\\Bare||0|0");
    EXPECT_EQ(calls[9], "Software\\Vendor\\Tool\\Sub||0|0");
}

TEST(RegErrorTextForm, SystemTextWithItsLineBreakOrTheCodeAlone) {
    // Code 5 has a system text, which keeps its CR LF before the colon and the caller's text.
    EXPECT_EQ(EExRegistryException(5, "Unable to query key info").what(),
              std::string("Error 5 : Access is denied.\r\n:Unable to query key info"));
    // A code with no system text leaves only the number, with no space before the colon.
    EXPECT_EQ(EExRegistryException(99999, "x").what(), std::string("Error 99999:x"));
    platform::SetLastError(2);
    // CreateLastError takes its code from the value set by SetLastError just above.
    const EExRegistryException last = EExRegistryException::CreateLastError("y");
    EXPECT_EQ(last.Code(), 2u);
    EXPECT_EQ(last.what(),
              std::string("Error 2 : The system cannot find the file specified.\r\n:y"));
}

TEST_F(ExRegistryExport, WalkReportsEveryValueWhileTheCallbackDeletesThem) {
    RegKey tool;
    // A second handle on Tool, used to delete values while the walk runs.
    ASSERT_EQ(machine.registry().openKey(HKEY_CURRENT_USER, "Software\\Vendor\\Tool",
                                         KEY_ALL_ACCESS, tool),
              ERROR_SUCCESS);
    std::vector<std::string> names;
    reg.Walk(
        [&](const std::string& key, const std::string& name, uint32_t, const void*, int32_t, bool,
            bool&) {
            // Only Tool's own values are deleted; the calls for Bare, Sub and Sub\Deep are
            // ignored.
            if (key != "Software\\Vendor\\Tool")
                return;
            names.push_back(name);
            EXPECT_EQ(tool.deleteValue(name), ERROR_SUCCESS) << name;
        },
        true, false);
    // Every value must still be reported once and in order, although the callback deletes each one
    // as it is reported.
    EXPECT_EQ(names, (std::vector<std::string>{"", "Quote\"And\\Slash", "Count", "Bin", "Empty",
                                               "Big", "Expand", "Multi"}));
}
