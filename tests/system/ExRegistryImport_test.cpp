// Import of .reg text: every accepted form of key and value lines, every error with its text
// and line, the one-transaction rule, encodings, and byte-exact round trips with the export.
#include "common/CodePage.h"
#include "common/TextFileEncoding.h"
#include "tests/system/support/RegistryFixture.h"

#include <gtest/gtest.h>

using namespace platform;
using namespace std::string_literals;
using registry_testing::RegistryFixture;

namespace {

class ExRegistryImport : public RegistryFixture {};

// LF line ends are accepted here, as well as the CR LF ends used by the encoding test.
const std::string kHeader = "Windows Registry Editor Version 5.00\n";

} // namespace

TEST_F(ExRegistryImport, AcceptsEveryValueForm) {
    // Each case is one value line, the name it must create and the type and data it must have. The
    // "tail" line keeps everything between the first and last characters of "text" ; more, giving
    // text" ; mor; the others cover spaces round '=', upper-case DWORD and HEX, a one-digit byte,
    // spaces as separators, empty hex, hex(0) as REG_NONE and backslash continuations.
    struct Case {
        const char* line;
        const char* name;
        uint32_t type;
        std::string data;
    } cases[] = {
        {"@=\"def\"", "", REG_SZ, MakeSzData("def")},
        {"\"a\\\"b\\\\c\" = \"x\\\"y\\\\z\"", "a\"b\\c", REG_SZ, MakeSzData("x\"y\\z")},
        {"\"tail\"=\"text\" ; more", "tail", REG_SZ, MakeSzData("text\" ; mor")},
        {"\"d\"=dword:000000ff", "d", REG_DWORD, MakeDwordData(255)},
        {"\"D2\"=DWORD:FFFFFFFF", "D2", REG_DWORD, MakeDwordData(0xFFFFFFFF)},
        {"\"b\"=hex:01,2,ab", "b", REG_BINARY, "\x01\x02\xab"s},
        {"\"e\"=hex:", "e", REG_BINARY, ""},
        {"\"q\"=HEX(11):02 01 00 00 00 00 00 00", "q", REG_QWORD, MakeQwordData(0x0102)},
        {"\"t\"=hex(0):ff", "t", REG_NONE, "\xff"s},
        {"\"folded\"=hex:01,\\\n   02,\\\n  03", "folded", REG_BINARY, "\x01\x02\x03"s},
    };
    // Every case writes into the same key and checks only its own value name.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        importText(kHeader + "[HKEY_CURRENT_USER\\Software\\Imp]\n" + c.line + "\n");
        const auto v = value(HKEY_CURRENT_USER, "Software\\Imp", c.name);
        ASSERT_TRUE(v);
        EXPECT_EQ(v->name, c.name);
        EXPECT_EQ(v->type, c.type);
        EXPECT_EQ(v->data, c.data);
    }
}

TEST_F(ExRegistryImport, KeyLinesCreateKeysBelowEveryLongRoot) {
    // HKEY_LOCAL_MACHINE is written here, so a second TExRegistry is built over the full-rights
    // view.
    auto full = machine.registry().withFullRights();
    TExRegistry admin(*full, &machine.files());
    // Blank lines, lines of spaces and comments before the header are skipped, REGEDIT5 passes as
    // the header, and the last key line creates its key although no value follows.
    admin.ImportRegFile(box.writeTextFile(machine.tempPath() + "keys.reg",
                                          "\n; comment first\n  \nREGEDIT5\n"
                                          "[HKEY_LOCAL_MACHINE\\SOFTWARE\\A\\B]\n"
                                          "\n;skipped\n\"v\"=\"1\"\n"
                                          "[HKEY_CLASSES_ROOT\\.xyz]\n@=\"cls\"\n"
                                          "[HKEY_USERS\\.DEFAULT\\Empty]\n"));
    EXPECT_EQ(value(HKEY_LOCAL_MACHINE, "SOFTWARE\\A\\B", "v")->data, MakeSzData("1"));
    // A key line under HKEY_CLASSES_ROOT lands below HKEY_LOCAL_MACHINE\SOFTWARE\Classes.
    EXPECT_EQ(value(HKEY_LOCAL_MACHINE, "SOFTWARE\\Classes\\.xyz", "")->data, MakeSzData("cls"));
    EXPECT_TRUE(keyExists(HKEY_USERS, ".DEFAULT\\Empty"));
}

TEST_F(ExRegistryImport, ErrorsNameTheirLineAndChangeNothing) {
    struct Case {
        std::string text;
        std::string message;
        int line;
        int fileLine;
    } cases[] = {
        {"REGEDIT4\n[HKEY_CURRENT_USER\\X]\n",
         "Bad file format.  Missing Windows Registry Editor Version 5.00 in first line.", 0, 1},
        {" Windows Registry Editor Version 5.00\n",
         "Bad file format.  Missing Windows Registry Editor Version 5.00 in first line.", 0, 1},
        {"\n;c\n" + kHeader + "[HKCU\\Software\\X]\n", "Syntax error at line 1", 1, 4},
        {kHeader + "[HKEY_CURRENT_USER\\Software\\X]\n\"v\"=\"1\"\n[HKEY_CURRENT_USER\\Y\n",
         "Syntax error at line 3", 3, 4},
        {kHeader + "[HKEY_CURRENT_USER]\n", "Syntax error at line 1", 1, 2},
        {kHeader + "[HKEY_CURRENT_USER\\]\n", "Syntax error at line 1", 1, 2},
        {kHeader + "[-HKEY_CURRENT_USER\\Software\\X]\n", "Syntax error at line 1", 1, 2},
        {kHeader + "[HKEY_CURRENT_USER\\S]\n\"v\"=\"1\"\nv=1\n", "Syntax error at line 3", 3, 4},
        {kHeader + "[HKEY_CURRENT_USER\\S]\n\"open=\"1\"\n", "Syntax error at line 2", 2, 3},
        {kHeader + "[HKEY_CURRENT_USER\\S]\n\"v\" \"1\"\n", "Syntax error at line 2", 2, 3},
        {kHeader + "[HKEY_CURRENT_USER\\S]\n\"v\"=dword 1\n", "Syntax error at line 2", 2, 3},
        {kHeader + "[HKEY_CURRENT_USER\\S]\n\"v\"=qword:1\n", "Syntax error at line 2", 2, 3},
        {kHeader + "[HKEY_CURRENT_USER\\S]\n\"v\"=hex(7:00\n", "Syntax error at line 2", 2, 3},
        {kHeader + "[HKEY_CURRENT_USER\\S]\n\"v\"=hex(7)00\n", "Syntax error at line 2", 2, 3},
        {kHeader + "[HKEY_CURRENT_USER\\S]\n\"v\"=hex:00,\\\n  01\nbad\n", "Syntax error at line 4",
         4, 5},
    };
    // The cases cover a wrong or indented header, a short root name, an unclosed bracket, a root
    // with no path, a deletion line, unquoted and unclosed names, a missing '=', dword without
    // colon, a qword form and broken hex(n) forms.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        try {
            importText(c.text);
            ADD_FAILURE() << "imported";
        } catch (const ERegFileError& e) {
            EXPECT_EQ(e.what(), c.message);
            EXPECT_EQ(e.Line(), c.line);
            EXPECT_EQ(e.FileLine(), c.fileLine);
        }
        EXPECT_FALSE(keyExists(HKEY_CURRENT_USER, "Software\\X"));
        EXPECT_FALSE(keyExists(HKEY_CURRENT_USER, "S"));
    }
}

TEST_F(ExRegistryImport, ConversionAndRegistryErrorsAlsoRollBack) {
    // Every import below first creates S with a valid value, so each failure must undo that too.
    const std::string start = kHeader + "[HKEY_CURRENT_USER\\S]\n\"ok\"=\"1\"\n";
    EXPECT_THROW(importText(start + "\"v\"=dword:xyz\n"), EConvertError);
    // Nine hex digits do not fit a DWORD.
    EXPECT_THROW(importText(start + "\"v\"=dword:123456789\n"), EConvertError);
    // The type inside hex(...) must be hexadecimal.
    EXPECT_THROW(importText(start + "\"v\"=hex(x1):00\n"), EConvertError);
    // Without elevation HKLM cannot be written: the key line fails, the HKCU key goes too.
    EXPECT_THROW(importText(start + "[HKEY_LOCAL_MACHINE\\SOFTWARE\\X]\n\"v\"=\"1\"\n"),
                 ERegistryException);
    // A value before any key line has no key to go to.
    EXPECT_THROW(importText(kHeader + "\"v\"=\"1\"\n"), ERegistryException);
    EXPECT_FALSE(keyExists(HKEY_CURRENT_USER, "S"));
    EXPECT_FALSE(keyExists(HKEY_LOCAL_MACHINE, "SOFTWARE\\X"));

    // A list holding only a blank line and a comment raises EListError.
    TStringList onlyComments;
    onlyComments.SetText("\n;x\n");
    EXPECT_THROW(reg.RegistryImportFromStringlist(onlyComments), EListError);
    EXPECT_THROW(reg.ImportRegFile(machine.tempPath() + "missing.reg"), EInOutError);
}

TEST_F(ExRegistryImport, ReadsUtf16AndUtf8FilesByTheirByteOrderMark) {
    const std::string text = "Windows Registry Editor Version 5.00\r\n\r\n"
                             "[HKEY_CURRENT_USER\\Software\\U]\r\n\"Snow\"=\"\xE2\x98\x83\"\r\n";
    // Each round writes the same text with the byte order mark of one encoding and imports it.
    for (TextFileEncoding encoding :
         {TextFileEncoding::Utf16Le, TextFileEncoding::Utf8, TextFileEncoding::Utf16Be}) {
        box.writeFile(machine.tempPath() + "u.reg", EncodeTextFile(text, encoding));
        reg.ImportRegFile(machine.tempPath() + "u.reg");
        EXPECT_EQ(value(HKEY_CURRENT_USER, "Software\\U", "Snow")->data,
                  MakeSzData("\xE2\x98\x83"));
        // Deleting the key lets each encoding's import start from nothing.
        ASSERT_TRUE(reg.DeleteKey("\\Software\\U"));
    }
}

TEST_F(ExRegistryImport, RoundTripGivesBackEveryByte) {
    const std::string key = "Software\\Round";
    // The values mix data the export must write as bytes (odd-size string, one-byte DWORD,
    // big-endian DWORD, type 77, CR LF in a string) with escaped names, a 200-byte list that folds
    // over many lines, and a non-ANSI key name that makes the file UTF-16.
    box.setString(HKEY_CURRENT_USER, key, "",
                  "d\xC3\xA9"
                  "f"); // é
    box.setString(HKEY_CURRENT_USER, key, "back\\slash \"q\"", "C:\\dir\\");
    box.setDword(HKEY_CURRENT_USER, key, "dw", 0x80000001);
    box.setRegistryValue(HKEY_CURRENT_USER, key, "bin", REG_BINARY, std::string(200, '\xAB'));
    box.setRegistryValue(HKEY_CURRENT_USER, key, "qw", REG_QWORD, MakeQwordData(~0ULL));
    box.setRegistryValue(HKEY_CURRENT_USER, key, "odd sz", REG_SZ, "a\0b"s);
    box.setRegistryValue(HKEY_CURRENT_USER, key, "short dw", REG_DWORD, "\x07"s);
    box.setRegistryValue(HKEY_CURRENT_USER, key, "big endian", REG_DWORD_BIG_ENDIAN, "\0\0\0\1"s);
    box.setRegistryValue(HKEY_CURRENT_USER, key, "type 77", 77, "\x01"s);
    box.setString(HKEY_CURRENT_USER, key + "\\Sub", "crlf", "a\r\nb");
    box.setString(HKEY_CURRENT_USER, key + "\\Sub\\\xE2\x98\x83", "\xE2\x98\x83", "\xE2\x98\x83");
    // This dump is the reference for the state after the import.
    const std::vector<std::string> before = dump(HKEY_CURRENT_USER, key);

    open(HKEY_CURRENT_USER, key);
    const std::string file = machine.tempPath() + "round.reg";
    reg.ExportKey(file, false, false);
    // Closes reg's key first, so the delete and the import run with no key open.
    reg.CloseKey();
    ASSERT_TRUE(reg.DeleteKey("\\" + key));
    reg.ImportRegFile(file);
    // Equal dumps mean every name, type and byte came back.
    EXPECT_EQ(dump(HKEY_CURRENT_USER, key), before);
}
