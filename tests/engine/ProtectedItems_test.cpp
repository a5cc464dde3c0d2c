#include "engine/ProtectedItems.h"

#include <gtest/gtest.h>

namespace {

// "*" within a mask as an expression.
const std::string kStar = R"([^\\\?.<>:;"/\|\*]*)";

TStringList ListOf(std::initializer_list<std::string> lines) {
    TStringList list;
    for (const std::string& line : lines)
        list.Add(line);
    return list;
}

} // namespace

TEST(WildcardToRegex, MaskConversion) {
    const std::pair<const char*, std::string> cases[] = {
        {"a", "(a)"},
        {"", "()"},
        {"abc*", "(abc.*)"},                // a final "*" crosses folders
        {"*.txt", "(" + kStar + "\\.txt)"}, // a first "*" is converted too
        {"a*b", "(a" + kStar + "b)"},
        {"a?b", "(a.?b)"},
        {"?:\\x", "((^.):\\\\x)"}, // a first "?" is the drive letter
        {"c:\\dir (1)\\[x].y", "(c:\\\\dir \\(1\\)\\\\\\[x\\]\\.y)"},
        {"a+b$c{2}|d^e", "(a\\+b\\$c\\{2\\}\\|d\\^e)"}, // every metacharacter literal
        {"(x", "(\\(x)"},                               // also as the first character
        {"\\x", "(\\\\x)"},
        {"+", "(\\+)"},
    };
    for (const auto& [mask, expected] : cases)
        EXPECT_EQ(WildcardToRegex(mask), expected) << mask;
}

TEST(ConvertProtectLine, LineForms) {
    const std::pair<const char*, std::string> cases[] = {
        // Two fields, no extension: a folder protects everything below it.
        {"path|C:\\Windows", "(c:\\\\windows\\\\.*)"},
        {"Path | C:\\Windows\\ ", "(c:\\\\windows\\\\.*)"},
        {"path|C:\\Users\\*\\Secret", "(c:\\\\users\\\\" + kStar + "\\\\secret)"},
        // Registry items name their root in its long form, as the keys are tested.
        {"registry|HKCU\\Software\\Keep", "(hkey_current_user\\\\software\\\\keep\\\\.*)"},
        // Two fields with an extension.
        {"file|C:\\dir\\file.txt", "(c:\\\\dir\\\\file\\.txt)"},
        {"file|C:\\dir\\*.txt", "(c:\\\\dir\\\\.*)(" + kStar + "\\.txt)"},
        {"file|C:\\*\\file.txt", "(c:\\\\" + kStar + "\\\\)(file\\.txt)"},
        {"file|C:\\*\\?.txt", "(c:\\\\" + kStar + "\\\\)(.\\.txt)"}, // "?" after a folder
        // Three fields.
        {"file|C:\\Data|*.doc", "(c:\\\\data\\\\)(" + kStar + "\\.doc)"},
        {"file|C:\\Data|a.doc;b.xls", "(c:\\\\data\\\\)((a\\.doc)|(b\\.xls))"},
        {"file|C:\\Data| ", "(c:\\\\data\\\\)"},  // an empty names field
        {"file|C:\\Data|", "(c:\\\\data\\\\.*)"}, // no third field after a final "|"
        {"path|C:\\Data|*.doc", "(c:\\\\data\\\\)(.*\\\\){0,1}(" + kStar + "\\.doc)"},
        {"reg|HKCU\\Soft|?ey", "(hkey_current_user\\\\soft\\\\)(.*\\\\){0,1}(.ey)"},
        {"file|?:\\Data|x", "((^.):\\\\data\\\\)(x)"},
    };
    for (const auto& [line, expected] : cases) {
        const auto converted = ConvertProtectLine(line);
        ASSERT_TRUE(converted) << line;
        EXPECT_EQ(*converted, expected) << line;
    }
    for (const char* invalid :
         {"path", "path|a|b|c", "folder|C:\\x", "|C:\\x", "path|C:\\x| ", "reg|HKCU\\x| ", ""})
        EXPECT_FALSE(ConvertProtectLine(invalid)) << invalid;
}

TEST(ConvertProtectList, StopsAtTheFirstInvalidLine) {
    TStringList empty;
    EXPECT_TRUE(ConvertProtectList(empty));
    EXPECT_EQ(empty.Count(), 0);

    TStringList list = ListOf({"path|C:\\a", "file|C:\\b.txt", "bogus|C:\\c", "path|C:\\d"});
    EXPECT_FALSE(ConvertProtectList(list));
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list[0], "(c:\\\\a\\\\.*)");
    EXPECT_EQ(list[1], "(c:\\\\b\\.txt)");

    TStringList good = ListOf({"path|C:\\a", "reg|HKLM\\b"});
    TProtectedItems matcher;
    EXPECT_TRUE(matcher.ConvertProtectList(good));
    EXPECT_EQ(good.Count(), 2);
    EXPECT_TRUE(matcher.IsProtected("HKEY_LOCAL_MACHINE\\B\\C", good));
}

TEST(IsProtected, ConvertedLinesAgainstPaths) {
    struct Case {
        const char* line;
        const char* text;
        bool protectedItem;
    };
    const Case cases[] = {
        {"path|C:\\Windows", "C:\\Windows\\System32\\x.dll", true},
        {"path|C:\\Windows", "C:\\Windows\\", true},
        {"path|C:\\Windows", "C:\\Windows", false},
        {"path|C:\\Windows", "C:\\WindowsOld\\x", false},
        {"file|C:\\dir\\file.txt", "C:\\DIR\\File.txt", true},
        {"file|C:\\dir\\file.txt", "C:\\dir\\file.txt.bak", true},
        {"file|C:\\dir|a*z.txt", "C:\\dir\\abcz.txt", true},
        {"file|C:\\dir|a*z.txt", "C:\\dir\\ab\\cz.txt", false}, // "*" stops at "\"
        {"file|C:\\dir|a*z.txt", "C:\\dir\\ab.cz.txt", false},  // and at "."
        {"file|C:\\data|*.doc", "C:\\data\\x.doc", true},
        {"file|C:\\data|*.doc", "C:\\data\\sub\\x.doc", false}, // directly in the folder only
        {"path|C:\\data|*.doc;*.xls", "C:\\data\\sub\\deep\\x.xls", true},
        {"path|C:\\data|*.doc;*.xls", "C:\\data\\x.txt", false},
        {"file|C:\\data|a.txt;;b.txt", "C:\\data\\anything", true}, // "()" accepts any name
        {"path|C:\\a+b$c", "C:\\a+b$c\\f.txt", true},               // literal metacharacters
        {"path|C:\\a+b$c", "C:\\aab\\f.txt", false},
        {"path|C:\\Program Files (x86)\\App", "C:\\Program Files (x86)\\App\\x", true},
        {"file|C:\\dir|?.txt", "C:\\dir\\a.txt", true}, // "?" after a folder: one character
        {"file|C:\\dir|?.txt", "C:\\dir\\ab.txt", false},
        {"file|?:\\dir|x.txt", "D:\\dir\\x.txt", true}, // "?" first: any drive
        {"file|?:\\dir|x.txt", "\\\\dir\\x.txt", false},
        // Registry items in the spelling the tested keys have: long roots, one "\\" each.
        {"reg|HKCU\\Software\\Keep", "HKEY_CURRENT_USER\\Software\\Keep\\Sub\\", true},
        {"reg|HKU\\S-1\\Software\\Keep", "HKEY_USERS\\S-1\\Software\\Keep\\", true},
        {"reg|\\HKLM\\\\Software\\Keep\\", "HKEY_LOCAL_MACHINE\\Software\\Keep\\", true},
        {"reg|HKCU\\Software\\Keep", "HKEY_CURRENT_USER\\Software\\Keeper\\", false},
        // "/" separates names in file and folder items as "\\" does.
        {"file|C:/dir/file.txt", "C:\\dir\\file.txt", true},
        {"path|C:/data|*.doc", "C:\\data\\sub\\x.doc", true},
    };
    TProtectedItems matcher;
    for (const Case& c : cases) {
        TStringList list = ListOf({c.line});
        ASSERT_TRUE(matcher.ConvertProtectList(list)) << c.line;
        EXPECT_EQ(matcher.IsProtected(c.text, list), c.protectedItem) << c.line << " / " << c.text;
    }
}

TEST(IsProtected, ListsOfExpressions) {
    struct Case {
        std::vector<std::string> expressions;
        const char* text;
        bool protectedItem;
    };
    const Case cases[] = {
        {{"c:\\\\one", "c:\\\\two", "c:\\\\three"}, "C:\\Three\\x", true},
        {{"c:\\\\one", "c:\\\\two"}, "C:\\Four\\x", false},
        {{"C:\\\\Windows"}, "C:\\Windows\\x", true}, // capitals: compiled without case
        {{"C:\\\\Windows", "c:\\\\other"}, "C:\\WINDOWS\\x", true}, // also when combined
        {{"\\Sx"}, "c: x", false},    // an escape is no capital letter
        {{"x?", "zzz"}, "ax", false}, // the first match is empty: no match
        {{"x?", "a"}, "ax", true},
        {{"^c:"}, "C:\\x", true},
        {{"é\\\\"}, "C:\\CAFÉ\\x", true}, // lower-cased beyond ASCII
        // One character is one code point, whether the text or the list is ASCII or not.
        {{"a.?b", "zzz"}, "AÄB", true},
        {{"xä?y", "zzz"}, "xy", true},
        {{"a.b", "zzz"}, "aéb", true},
        {{"a..b", "zzz"}, "aéb", false},
    };
    TProtectedItems matcher;
    for (const Case& c : cases) {
        TStringList list;
        for (const std::string& e : c.expressions)
            list.Add(e);
        EXPECT_EQ(matcher.IsProtected(c.text, list), c.protectedItem) << c.expressions[0];
    }
}

TEST(IsProtected, RaisesTheEventWithTheTextAsGiven) {
    std::vector<std::string> events;
    TProtectedItems matcher([&](const std::string& text) { events.push_back(text); });
    const TStringList list = ListOf({"c:\\\\keep"});
    EXPECT_TRUE(matcher.IsProtected("C:\\Keep\\File.TXT", list));
    EXPECT_FALSE(matcher.IsProtected("C:\\Other", list));
    EXPECT_FALSE(matcher.IsProtected("", list));
    EXPECT_FALSE(matcher.IsProtected("C:\\Keep", nullptr));
    EXPECT_FALSE(matcher.IsProtected("C:\\Keep", TStringList()));
    EXPECT_EQ(events, std::vector<std::string>{"C:\\Keep\\File.TXT"});
}

TEST(IsProtected, FollowsAChangedList) {
    TProtectedItems matcher;
    TStringList list = ListOf({"c:\\\\first"});
    EXPECT_TRUE(matcher.IsProtected("c:\\first\\x", list));
    list.Put(0, "c:\\\\second");
    EXPECT_FALSE(matcher.IsProtected("c:\\first\\x", list));
    EXPECT_TRUE(matcher.IsProtected("c:\\second\\x", list));
    list = ListOf({"c:\\\\third", "c:\\\\fourth"}); // another list in the same place
    EXPECT_FALSE(matcher.IsProtected("c:\\second\\x", list));
    EXPECT_TRUE(matcher.IsProtected("c:\\fourth\\x", list));
    const TStringList other = ListOf({"c:\\\\second"});
    EXPECT_TRUE(matcher.IsProtected("c:\\second\\x", other));
    EXPECT_FALSE(matcher.IsProtected("c:\\second\\x", list));
}

TEST(IsProtected, AnInvalidExpressionRaisesWhenReached) {
    TProtectedItems matcher;
    const TStringList list = ListOf({"c:\\\\ok", "(unclosed", "c:\\\\later"});
    EXPECT_TRUE(matcher.IsProtected("C:\\ok\\x", list)); // decided before the invalid one
    EXPECT_THROW(matcher.IsProtected("C:\\later\\x", list), EProtectedItemPattern);
}
