/*
 * Checks the text helpers with table-driven cases: splitting on a delimiter with optional
 * trimming, the text after a marker, integer recognition, GUID text, command-line switches,
 * registry root names in both directions, path rebasing and trailing-backslash removal. Each table
 * row is run through the function under test and compared with its expected value. The input is
 * streamed into the failure message so a failing row can be identified. The command-line test sets
 * the argument list and clears it again at its end.
 */
#include "system/QZBaseUtils.h"

#include <gtest/gtest.h>
#include <regex>

namespace {

// Flattens a TStringList into the text of its items, so a whole split result can be compared with
// one EXPECT_EQ against a vector of strings.
std::vector<std::string> Pieces(const TStringList& list) {
    std::vector<std::string> pieces;
    for (const TStringList::Item& item : list)
        pieces.push_back(item.text);
    return pieces;
}

} // namespace

TEST(SplitText, PiecesFollowTheSeparatorRules) {
    struct Case {
        std::string text;
        std::string delimiter;
        bool trim;
        std::vector<std::string> pieces;
    };
    // A final delimiter adds no empty piece, but blanks after it do, and trimming turns them into
    // an empty string. Adjacent delimiters give an empty piece, a lone delimiter gives one empty
    // piece, and empty text gives none. Multi-character delimiters are matched whole and trimming
    // applies around each piece, so "x +or+ y+or+z" gives "x", "y" and "z".
    const Case cases[] = {
        {"a|b", "|", true, {"a", "b"}},
        {" file | C:\\x | *.txt ", "|", true, {"file", "C:\\x", "*.txt"}},
        {" a | b ", "|", false, {" a ", " b "}},
        {"a|b|", "|", true, {"a", "b"}}, // no empty piece after a final delimiter
        {"a| ", "|", true, {"a", ""}},   // blanks only: an empty last piece
        {"a| ", "|", false, {"a", " "}},
        {"a||b", "|", true, {"a", "", "b"}}, // two delimiters in a row
        {"|", "|", true, {""}},
        {"", "|", true, {}},
        {"abc", "|", true, {"abc"}},
        {"x +or+ y+or+z", "+or+", true, {"x", "y", "z"}},
        {"*.txt;;*.log;", ";", true, {"*.txt", "", "*.log"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Pieces(SplitText(c.text, c.delimiter, c.trim)), c.pieces) << c.text;
}

TEST(TextAfter, WholeTextOrEmptyWhenTheMarkerIsMissing) {
    // Only the first marker splits, so "key=value=x" yields "value=x". When the marker is absent,
    // TextAfter returns the whole text while TextAfterOrEmpty returns an empty string.
    EXPECT_EQ(TextAfter("key=value=x", "="), "value=x");
    EXPECT_EQ(TextAfter("key=", "="), "");
    EXPECT_EQ(TextAfter("no marker", "="), "no marker");
    EXPECT_EQ(TextAfter("Path:ABC", "path:"), "Path:ABC"); // case-sensitive
    EXPECT_EQ(TextAfterOrEmpty("key=value", "="), "value");
    EXPECT_EQ(TextAfterOrEmpty("no marker", "="), "");
}

TEST(IsInteger, AcceptsWhatConvertsToA32BitInteger) {
    // Hex forms with "$" and "0x" and a leading blank are accepted. 2147483648 is one past the
    // largest signed 32-bit value and is rejected, as are trailing letters, empty text and a
    // decimal point.
    const std::pair<const char*, bool> cases[] = {
        {"12", true}, {"-5", true},          {"$FF", true},  {"0x10", true}, {"2147483647", true},
        {" 7", true}, {"2147483648", false}, {"12a", false}, {"", false},    {"1.5", false},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(IsInteger(text), expected) << text;
}

TEST(NewGUIDText, RegistryFormInUpperCaseAndNewEachTime) {
    const std::string first = NewGUIDText();
    // Upper-case hex digits in 8-4-4-4-12 groups inside braces. A second call is compared with the
    // first to show a new value each time.
    const std::regex form(R"(\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\})");
    EXPECT_TRUE(std::regex_match(first, form)) << first;
    EXPECT_NE(first, NewGUIDText());
}

TEST(HasCommandLineSwitch, NeedsADashOrSlashAndHonoursIgnoreCase) {
    // Only one leading "-" or "/" is stripped, so "--x" is found as "-x" but not as "x". The
    // ignore-case flag decides whether "-Unregister" matches "unregister", and an argument without
    // a switch character never matches.
    SetCommandLineArguments({"/r", "-Unregister", "plugin.sig", "--x"});
    EXPECT_TRUE(HasCommandLineSwitch("r", false));
    EXPECT_TRUE(HasCommandLineSwitch("unregister", true));
    EXPECT_FALSE(HasCommandLineSwitch("unregister", false));
    EXPECT_FALSE(HasCommandLineSwitch("plugin.sig", true)); // no switch character
    EXPECT_TRUE(HasCommandLineSwitch("-x", false));         // only the first "-" introduces
    EXPECT_FALSE(HasCommandLineSwitch("x", false));
    // Clearing the arguments checks the empty case and leaves no switches behind for later tests.
    SetCommandLineArguments({});
    EXPECT_FALSE(HasCommandLineSwitch("r", true));
}

TEST(RootKeyFromName, LongAndShortNamesOnlyWithoutTrimming) {
    using namespace platform;
    // Long and short names match ignoring case, but blanks around a name are not trimmed. "HKU" is
    // refused while "HKUS" is accepted, and "HKEY_DYN_DATA" has no mapping in this direction.
    const std::pair<const char*, uint32_t> cases[] = {
        {"HKEY_CURRENT_USER", HKEY_CURRENT_USER},
        {"HKCU", HKEY_CURRENT_USER},
        {"hklm", HKEY_LOCAL_MACHINE},
        {"HKEY_LOCAL_MACHINE", HKEY_LOCAL_MACHINE},
        {"HkCr", HKEY_CLASSES_ROOT},
        {"HKEY_CURRENT_CONFIG", HKEY_CURRENT_CONFIG},
        {"HKCC", HKEY_CURRENT_CONFIG},
        {"HKEY_USERS", HKEY_USERS},
        {"HKUS", HKEY_USERS},
        {"HKU", UnknownRootKey},
        {"HKEY_DYN_DATA", UnknownRootKey},
        {" HKLM", UnknownRootKey},
        {"HKLM ", UnknownRootKey},
        {"", UnknownRootKey},
    };
    for (const auto& [name, root] : cases)
        EXPECT_EQ(RootKeyFromName(name), root) << '"' << name << '"';
}

TEST(RootKeyName, SixClassicRootsOnly) {
    using namespace platform;
    EXPECT_EQ(RootKeyName(HKEY_CLASSES_ROOT), "HKEY_CLASSES_ROOT");
    EXPECT_EQ(RootKeyName(HKEY_CURRENT_USER), "HKEY_CURRENT_USER");
    EXPECT_EQ(RootKeyName(HKEY_LOCAL_MACHINE), "HKEY_LOCAL_MACHINE");
    EXPECT_EQ(RootKeyName(HKEY_USERS), "HKEY_USERS");
    EXPECT_EQ(RootKeyName(HKEY_CURRENT_CONFIG), "HKEY_CURRENT_CONFIG");
    EXPECT_EQ(RootKeyName(HKEY_DYN_DATA), "HKEY_DYN_DATA");
    // The reverse mapping names six roots, including HKEY_DYN_DATA. HKEY_PERFORMANCE_DATA and
    // UnknownRootKey give an empty name.
    EXPECT_EQ(RootKeyName(HKEY_PERFORMANCE_DATA), "");
    EXPECT_EQ(RootKeyName(UnknownRootKey), "");
}

TEST(RebasePath, MovesBelowTheNewBase) {
    struct Case {
        const char* path;
        const char* oldBase;
        const char* newBase;
        const char* result;
    };
    // Every occurrence of oldBase is removed, not only a leading prefix, and what remains is
    // appended to newBase with one separating backslash. An empty remainder gives an empty result,
    // and a case mismatch leaves the whole path, e.g. "C:\src\b.txt" with "c:\SRC" becomes
    // "D:\dst\C:\src\b.txt". Doubled backslashes are collapsed in one pass, so three become two.
    const Case cases[] = {
        {"C:\\src\\a\\b.txt", "C:\\src", "D:\\dst", "D:\\dst\\a\\b.txt"},
        {"C:\\src\\a\\b.txt", "C:\\src\\", "D:\\dst\\", "D:\\dst\\a\\b.txt"},
        {"C:\\src", "C:\\src", "D:\\dst", ""},                               // nothing left
        {"C:\\src\\b.txt", "c:\\SRC", "D:\\dst", "D:\\dst\\C:\\src\\b.txt"}, // case-sensitive
        {"C:\\x\\src\\src\\f", "\\src", "D:", "D:\\C:\\x\\f"}, // every occurrence removed
        {"a\\\\\\b", "", "D:\\", "D:\\a\\\\b"},                // one pass over double backslashes
    };
    for (const Case& c : cases)
        EXPECT_EQ(RebasePath(c.path, c.oldBase, c.newBase), c.result) << c.path;
}

TEST(ExcludeTrailingBackslash, RemovesOneBackslash) {
    // Only one trailing backslash goes, so a doubled one keeps one. Text without one, and empty
    // text, come back unchanged.
    EXPECT_EQ(ExcludeTrailingBackslash("C:\\a\\"), "C:\\a");
    EXPECT_EQ(ExcludeTrailingBackslash("C:\\a\\\\"), "C:\\a\\");
    EXPECT_EQ(ExcludeTrailingBackslash("C:\\a"), "C:\\a");
    EXPECT_EQ(ExcludeTrailingBackslash(""), "");
}
