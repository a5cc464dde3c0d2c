// The private-profile functions on a fresh machine: Windows' reading rules, where changes go in
// the text, encodings kept on writing, and the file facts (Windows folder for a bare name,
// missing folder, read-only file, attributes kept, nothing created by a deletion).
#include "platform/errors/WinError.h"
#include "platform/machine/PrivateProfile.h"
#include "tests/support/TestMachine.h"

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>

using namespace platform;

namespace {

class PrivateProfile : public ::testing::Test {
protected:
    // Writes the given bytes as the whole profile at the fixture's one path. Every case in these
    // tests goes through this helper and this path.
    std::string file(const std::string& bytes) { return test.writeFile(path, bytes); }
    // Uses EXPECT rather than ASSERT, so a missing file records a failure and the helper goes on
    // to return an empty string.
    std::string content() {
        std::string bytes;
        EXPECT_TRUE(test.machine().files().readFile(path, bytes));
        return bytes;
    }
    test_support::TestMachine test;
    // Bound to the machine inside `test`. This is valid only because `test` is declared first and
    // so is constructed first.
    Machine& machine = test.machine();
    // Expanded once per test, after `machine` exists. It points into the application-data folder
    // that the change tests later count files in.
    const std::string path = machine.expandEnvironmentStrings("%APPDATA%\\app\\settings.ini");
};

// One lookup and its expected answer. `std::nullopt` means the key must not be found at all, which
// is different from an empty value.
struct ReadCase {
    const char* what;
    const char* text;
    const char* section;
    const char* key;
    std::optional<std::string> expected;
};

TEST_F(PrivateProfile, ReadsAsWindowsDoes) {
    const ReadCase cases[] = {
        {"plain", "[S]\r\nKey=Value\r\n", "S", "Key", "Value"},
        {"names ignore case", "[sEcT]\r\nkEy=v\r\n", "SECT", "KEY", "v"},
        {"blanks around = and line", "[S]\r\n \t key  =  v v  \r\n", "S", "key", "v v"},
        {"indented header", "  [S]  \r\nk=v\r\n", "S", "k", "v"},
        {"header keeps inner blanks", "[ S ]\r\nk=v\r\n", "S", "k", std::nullopt},
        {"header up to the last ]", "[a]b]\r\nk=v\r\n", "a]b", "k", "v"},
        {"first of duplicate keys", "[S]\r\nk=1\r\nk=2\r\n", "S", "k", "1"},
        {"first of duplicate sections", "[S]\r\na=1\r\n[s]\r\nb=2\r\n", "S", "b", std::nullopt},
        {"comment is no key", "[S]\r\n;k=1\r\nk=2\r\n", "S", "k", "2"},
        {"lines before a section", "k=0\r\n[S]\r\nk=1\r\n", "S", "k", "1"},
        {"quotes after trailing blanks", "[S]\r\nk=\"quoted \"   \r\n", "S", "k", "quoted "},
        {"single quotes", "[S]\r\nk='x'\r\n", "S", "k", "x"},
        {"unmatched quotes kept", "[S]\r\nk=\"x'\r\n", "S", "k", "\"x'"},
        {"empty value", "[S]\r\nk=\r\n", "S", "k", ""},
        {"line without =", "[S]\r\nk\r\n", "S", "k", std::nullopt},
        {"missing section", "[S]\r\nk=v\r\n", "T", "k", std::nullopt},
        {"LF line ends", "[S]\nk=v\n", "S", "k", "v"},
        {"ANSI umlaut", "[S]\r\nk=\xE4\r\n", "S", "k", "ä"},
    };
    // All cases share the one path. Each case writes its own text right before its lookup, so no
    // case reads text left by the one before.
    for (const ReadCase& c : cases) {
        file(c.text);
        EXPECT_EQ(GetPrivateProfileValue(machine, path, c.section, c.key), c.expected) << c.what;
    }
    // UTF-16LE with its byte-order mark.
    file(std::string("\xFF\xFE[\0S\0]\0\r\0\n\0k\0=\0\xF6\0", 18));
    // The UTF-16 bytes are built with an explicit length because a plain literal would stop at the
    // first NUL. The value still comes back as the same text the ANSI cases compare against.
    EXPECT_EQ(GetPrivateProfileValue(machine, path, "S", "k"), "ö");
    // A path with no file gives `nullopt`, not `""`. So a caller can tell "no file" from the
    // "empty value" case above.
    EXPECT_EQ(GetPrivateProfileValue(machine, path + ".missing", "S", "k"), std::nullopt);
}

TEST_F(PrivateProfile, ListsKeysAndSectionLines) {
    // The text mixes a comment, padded names, a blank line, a quoted value and a line with no '='.
    // It also has a second section that must not leak into the first.
    file("[S]\r\n; note\r\n a = 1 \r\n\r\nb=\"2\"\r\nbare\r\n[T]\r\nc=3\r\n");
    // The section is asked for in lower case, so section names match without regard to case. Names
    // come back trimmed and in file order. The comment and the blank line are skipped, and "bare"
    // still counts as a name.
    EXPECT_EQ(GetPrivateProfileKeyNames(machine, path, "s"),
              (std::vector<std::string>{"a", "b", "bare"}));
    // Whole lines come back with the blanks around '=' removed but quotes kept. This differs from
    // GetPrivateProfileValue, which strips matching quotes.
    EXPECT_EQ(GetPrivateProfileSection(machine, path, "S"),
              (std::vector<std::string>{"a=1", "b=\"2\"", "bare"}));
    // An unknown section gives an empty list rather than an error.
    EXPECT_TRUE(GetPrivateProfileKeyNames(machine, path, "missing").empty());
}

// ASCII text as UTF-16 bytes of either byte order.
std::string Utf16(std::string_view ascii, bool bigEndian = false) {
    std::string bytes;
    // Each byte becomes one 16-bit unit, with the zero byte placed high or low by byte order. This
    // is right only for ASCII input.
    for (const char c : ascii)
        bytes += bigEndian ? std::string{'\0', c} : std::string{c, '\0'};
    return bytes;
}

// `before` and `after` both use `nullopt` for "no file". `change` returns the profile function's
// success flag.
struct ChangeCase {
    const char* what;
    std::optional<std::string> before; // nothing: no file
    std::function<bool(Machine&, const std::string&)> change;
    std::optional<std::string> after;
};

TEST_F(PrivateProfile, ChangesTouchOnlyTheirLines) {
    // Builds a change that writes one value. The captured `const char*` values point at string
    // literals, so the copies stay valid after `set` returns.
    auto set = [](const char* s, const char* k, const char* v) {
        return [=](Machine& m, const std::string& p) {
            return WritePrivateProfileValue(m, p, s, k, v);
        };
    };
    // The cases show that a new key goes before trailing blank lines and a replaced line keeps the
    // file's spelling of the name. An unterminated last line gains CRLF before a new section, and
    // a UTF-8 value is stored in the file's own encoding. A delete removes only the first matching
    // line but also searches later same-named sections, while an erase drops every same-named
    // section with its lines.
    const ChangeCase cases[] = {
        {"new key after the last filled line", "[A]\r\nx=1\r\n\r\n[B]\r\n", set("A", "y", "2"),
         "[A]\r\nx=1\r\ny=2\r\n\r\n[B]\r\n"},
        {"value replaced, name kept", "; top\r\n[A]\r\n  KeY = old \r\nz = 9\r\n",
         set("a", "key", "new"), "; top\r\n[A]\r\nKeY=new\r\nz = 9\r\n"},
        {"new section at the end", "[A]\r\nx=1", set("B", "k", "v"),
         "[A]\r\nx=1\r\n[B]\r\nk=v\r\n"},
        {"new file", std::nullopt, set("S", "k", "v"), "[S]\r\nk=v\r\n"},
        {"ANSI stays ANSI", "[S]\r\nk=\xE4\r\n", set("S", "k", "\xC3\xB6"), "[S]\r\nk=\xF6\r\n"},
        {"UTF-16 stays UTF-16", std::string("\xFF\xFE[\0S\0]\0\r\0\n\0", 10), set("S", "k", "ö"),
         std::string("\xFF\xFE[\0S\0]\0\r\0\n\0k\0=\0\xF6\0\r\0\n\0", 22)},
        {"UTF-16BE stays UTF-16BE", "\xFE\xFF" + Utf16("[S]\r\nk=1\r\n", true), set("S", "k", "2"),
         "\xFE\xFF" + Utf16("[S]\r\nk=2\r\n", true)},
        {"UTF-16LE without a mark", Utf16("[S]\r\nk=1\r\n"), set("S", "k", "2"),
         Utf16("[S]\r\nk=2\r\n")},
        {"UTF-16BE without a mark", Utf16("[S]\r\nk=1\r\n", true), set("S", "j", "2"),
         Utf16("[S]\r\nk=1\r\nj=2\r\n", true)},
        {"odd last byte of UTF-16 kept", "\xFF\xFE" + Utf16("[S]\r\n") + "x", set("S", "k", "v"),
         "\xFF\xFE" + Utf16("[S]\r\nk=v\r\n") + "x"},
        {"delete the first key of the name", "[A]\r\nk=1\r\nK=2\r\n",
         [](Machine& m, const std::string& p) { return DeletePrivateProfileKey(m, p, "a", "K"); },
         "[A]\r\nK=2\r\n"},
        {"delete in a later section of the name", "[A]\r\nx=1\r\n[a]\r\nk=2\r\n",
         [](Machine& m, const std::string& p) { return DeletePrivateProfileKey(m, p, "A", "k"); },
         "[A]\r\nx=1\r\n[a]\r\n"},
        {"erase every section of the name", "[A]\r\na=1\r\n[B]\r\nb=1\r\n[a]\r\nc=1\r\n",
         [](Machine& m, const std::string& p) { return ErasePrivateProfileSection(m, p, "A"); },
         "[B]\r\nb=1\r\n"},
        {"deleting from no file creates none", std::nullopt,
         [](Machine& m, const std::string& p) {
             // `&&` would skip the erase if the delete failed. Both must report success on a
             // missing file, and neither may create one.
             return DeletePrivateProfileKey(m, p, "A", "k") &&
                    ErasePrivateProfileSection(m, p, "A");
         },
         std::nullopt},
    };
    for (const ChangeCase& c : cases) {
        // Resets to "no file" before every case. The result is ignored because the first case may
        // find nothing to delete.
        machine.files().deleteFile(path);
        if (c.before)
            file(*c.before);
        EXPECT_TRUE(c.change(machine, path)) << c.what;
        std::string bytes;
        // A failed read is taken to mean the file is absent, which matches the `nullopt` in
        // `after`.
        const bool exists = machine.files().readFile(path, bytes);
        EXPECT_EQ(exists ? std::optional(bytes) : std::nullopt, c.after) << c.what;
    }
    // The last case leaves no file, and no change left a temporary file beside it.
    int entries = 0;
    // Counts host entries in the folder holding the profile. The last case deleted the file and
    // created none, so any entry left would be a file some change wrote beside it.
    for ([[maybe_unused]] const auto& entry :
         std::filesystem::directory_iterator(*machine.files().resolve(
             machine.expandEnvironmentStrings("%APPDATA%\\app"), Access::Read)))
        ++entries;
    EXPECT_EQ(entries, 0);
}

TEST_F(PrivateProfile, RefusesToRewriteTextThatWouldNotComeBack) {
    // Each case's text can be read but could not be written back unchanged. The NUL bytes need
    // explicit string lengths to survive construction.
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"NUL bytes that are not UTF-16", std::string("[S]\r\nk=1\r\ndata=\x01\0\x02\r\n", 18)},
        {"unpaired surrogate", "\xFF\xFE" + Utf16("[S]\r\nk=1\r\n") + std::string("\x00\xD8", 2)},
    };
    for (const auto& c : cases) {
        file(c.bytes);
        // Reading still works, so the refusal that follows is specific to rewriting.
        EXPECT_EQ(GetPrivateProfileValue(machine, path, "S", "k"), "1") << c.what;
        EXPECT_FALSE(WritePrivateProfileValue(machine, path, "S", "k", "2")) << c.what;
        EXPECT_EQ(GetLastError(), ERROR_INVALID_DATA) << c.what;
        EXPECT_FALSE(DeletePrivateProfileKey(machine, path, "S", "k")) << c.what;
        // The refused write and delete must leave every byte as it was.
        EXPECT_EQ(content(), c.bytes) << c.what;
    }
    // UTF-16 without a mark, known by its NUL bytes; a shorter ASCII value would leave too few
    // of them among the other characters (U+4E01), and the file would read back as ANSI.
    std::string cjk;
    // The 29 characters of "[S]\r\nk=" plus twenty 'a' plus CRLF each carry a zero byte. The 60
    // characters added here carry none.
    for (int i = 0; i < 60; ++i)
        cjk += "\x01\x4E";
    const std::string borderline = Utf16("[S]\r\nk=" + std::string(20, 'a') + "\r\n") + cjk;
    file(borderline);
    EXPECT_EQ(GetPrivateProfileValue(machine, path, "S", "k"), std::string(20, 'a'));
    // An empty value would drop the twenty 'a' characters. That leaves 9 zero-carrying characters
    // among 69 instead of 29 among 89, so the result is refused.
    EXPECT_FALSE(WritePrivateProfileValue(machine, path, "S", "k", ""));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_DATA);
    EXPECT_EQ(content(), borderline);
}

TEST_F(PrivateProfile, FileFactsAsOnWindows) {
    // A bare name lives in the Windows folder, which a standard user may not change.
    EXPECT_EQ(PrivateProfilePath(machine, "app.ini"), machine.windowsDirectory() + "\\app.ini");
    // The fixture's machine is not elevated, so a bare name, which resolves into the Windows
    // folder, cannot be written.
    EXPECT_FALSE(WritePrivateProfileValue(machine, "app.ini", "S", "k", "v"));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);

    // The missing folder "none" is not created by the write. The write fails instead.
    EXPECT_FALSE(WritePrivateProfileValue(
        machine, machine.expandEnvironmentStrings("%APPDATA%\\none\\x.ini"), "S", "k", "v"));
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);

    // Read-only: refused, unchanged. Hidden: kept through a rewrite.
    file("[S]\r\nk=1\r\n");
    // Setting attributes replaces the whole set. This makes the file read-only and nothing else.
    ASSERT_TRUE(machine.files().setFileAttributes(path, FILE_ATTRIBUTE_READONLY));
    EXPECT_FALSE(WritePrivateProfileValue(machine, path, "S", "k", "2"));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    // Erasing a section is refused on a read-only file just as writing is.
    EXPECT_FALSE(ErasePrivateProfileSection(machine, path, "S"));
    EXPECT_EQ(content(), "[S]\r\nk=1\r\n");
    // Setting only HIDDEN also clears read-only, which is why the next write succeeds.
    ASSERT_TRUE(machine.files().setFileAttributes(path, FILE_ATTRIBUTE_HIDDEN));
    EXPECT_TRUE(WritePrivateProfileValue(machine, path, "S", "k", "2"));
    EXPECT_EQ(content(), "[S]\r\nk=2\r\n");
    // The rewrite kept the file's HIDDEN attribute rather than replacing the file with a plain
    // one.
    EXPECT_TRUE(machine.files().getFileAttributes(path) & FILE_ATTRIBUTE_HIDDEN);

    // A second, elevated machine of its own, so the bare-name write into the Windows folder is
    // allowed.
    test_support::TestMachine elevated({.elevated = true});
    EXPECT_TRUE(WritePrivateProfileValue(elevated.machine(), "app.ini", "S", "k", "v"));
    // Reading back with a different spelling of the path, section and key shows that all three are
    // matched without regard to case.
    EXPECT_EQ(GetPrivateProfileValue(elevated.machine(),
                                     elevated.machine().windowsDirectory() + "\\APP.INI", "s", "K"),
              "v");
}

} // namespace
