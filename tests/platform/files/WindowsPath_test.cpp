#include "platform/errors/WinError.h"
#include "platform/files/WildcardMask.h"
#include "platform/files/WindowsPath.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {

WindowsPath Current() {
    return WindowsPath{'C', {"Users", "Tester"}};
}

struct ParseCase {
    const char* input;
    uint32_t error;
    const char* expected; // normalised text when error is ERROR_SUCCESS
};

} // namespace

TEST(WindowsPath, NormalisesAgainstTheCurrentFolder) {
    const ParseCase cases[] = {
        {"C:\\a\\b", ERROR_SUCCESS, "C:\\a\\b"},
        {"c:/a//b\\\\c/", ERROR_SUCCESS, "C:\\a\\b\\c"},
        {"C:\\", ERROR_SUCCESS, "C:\\"},
        {"C:", ERROR_SUCCESS, "C:\\Users\\Tester"}, // current folder of the current drive
        {"C:docs\\x", ERROR_SUCCESS, "C:\\Users\\Tester\\docs\\x"},
        {"D:docs", ERROR_SUCCESS, "D:\\docs"}, // another drive: its root
        {"\\Windows\\System32", ERROR_SUCCESS, "C:\\Windows\\System32"},
        {"/etc/passwd", ERROR_SUCCESS, "C:\\etc\\passwd"}, // a host path is a rooted Windows path
        {"file.txt", ERROR_SUCCESS, "C:\\Users\\Tester\\file.txt"},
        {".\\a\\.\\b", ERROR_SUCCESS, "C:\\Users\\Tester\\a\\b"},
        {"..\\..\\..\\..\\..\\etc", ERROR_SUCCESS, "C:\\etc"}, // never above the root
        {"C:\\a\\..\\..\\..\\b", ERROR_SUCCESS, "C:\\b"},
        {"C:\\name. . .\\x.txt...", ERROR_SUCCESS, "C:\\name\\x.txt"},
        {"C:\\a\\...\\b", ERROR_SUCCESS, "C:\\a\\b"},
        {"C:\\ lead", ERROR_SUCCESS, "C:\\ lead"},
        {"\\\\?\\D:\\long\\path", ERROR_SUCCESS, "D:\\long\\path"},
        {"\\\\?\\C:\\..\\..\\x", ERROR_SUCCESS, "C:\\x"},
        {"C:\\Über\\ä", ERROR_SUCCESS, "C:\\Über\\ä"},
        {"", ERROR_PATH_NOT_FOUND, nullptr},
        {"\\\\server\\share\\f", ERROR_BAD_NETPATH, nullptr},
        {"//server/share", ERROR_BAD_NETPATH, nullptr},
        {"\\\\?\\UNC\\server\\share", ERROR_BAD_NETPATH, nullptr},
        {"\\\\?\\Volume{1234}\\x", ERROR_INVALID_NAME, nullptr},
        {"\\\\.\\PhysicalDrive0", ERROR_INVALID_NAME, nullptr},
        {"C:\\a\\b:stream", ERROR_INVALID_NAME, nullptr},
        {"C:\\a*b", ERROR_INVALID_NAME, nullptr},
        {"C:\\what?", ERROR_INVALID_NAME, nullptr},
        {"C:\\a<b>", ERROR_INVALID_NAME, nullptr},
        {"C:\\pipe|", ERROR_INVALID_NAME, nullptr},
        {"C:\\quote\"", ERROR_INVALID_NAME, nullptr},
        {"C:\\tab\there", ERROR_INVALID_NAME, nullptr},
        {"C:\\dir\\NUL", ERROR_INVALID_NAME, nullptr},
        {"C:\\dir\\con.txt", ERROR_INVALID_NAME, nullptr},
        {"C:\\Com1 .log\\x", ERROR_INVALID_NAME, nullptr},
        {"1:\\x", ERROR_INVALID_NAME, nullptr},
    };
    for (const auto& c : cases) {
        WindowsPath out;
        EXPECT_EQ(ParseWindowsPath(c.input, Current(), out), c.error) << c.input;
        if (c.error == ERROR_SUCCESS) {
            EXPECT_EQ(out.text(), c.expected) << c.input;
        }
    }
}

TEST(WindowsPath, ComponentsAreSeparateNames) {
    WindowsPath out;
    ASSERT_EQ(ParseWindowsPath("C:\\Program Files (x86)\\App", Current(), out), ERROR_SUCCESS);
    EXPECT_EQ(out.drive, 'C');
    EXPECT_EQ(out.components, (std::vector<std::string>{"Program Files (x86)", "App"}));
    EXPECT_EQ(out.parent().text(), "C:\\Program Files (x86)");
    EXPECT_TRUE(out.parent().parent().isRoot());
    EXPECT_TRUE(IsValidFileName("CONSOLE", false)); // only the exact device names are reserved
    EXPECT_TRUE(IsValidFileName("*.txt", true));
}

TEST(WindowsPath, FindPatternsKeepTheirMask) {
    struct {
        const char* input;
        uint32_t error;
        const char* folder;
        const char* mask;
        bool literal;
    } cases[] = {
        {"C:\\dir\\*.txt", ERROR_SUCCESS, "C:\\dir", "*.txt", false},
        {"C:/dir/*.", ERROR_SUCCESS, "C:\\dir", "*.", false}, // the dot is part of the mask
        {"*.*", ERROR_SUCCESS, "C:\\Users\\Tester", "*.*", false},
        {"C:*", ERROR_SUCCESS, "C:\\Users\\Tester", "*", false},
        {"C:\\dir\\File.txt. ", ERROR_SUCCESS, "C:\\dir", "File.txt", true},
        {"C:\\dir\\sub\\..\\x?", ERROR_SUCCESS, "C:\\dir", "x?", false},
        {"C:\\dir\\", ERROR_FILE_NOT_FOUND, nullptr, nullptr, false},
        {"C:\\d*r\\x", ERROR_INVALID_NAME, nullptr, nullptr, false}, // wildcards only at the end
        {"C:\\dir\\a|*", ERROR_INVALID_NAME, nullptr, nullptr, false},
        {"\\\\srv\\share\\*", ERROR_BAD_NETPATH, nullptr, nullptr, false},
    };
    for (const auto& c : cases) {
        FindPattern out;
        EXPECT_EQ(ParseFindPattern(c.input, Current(), out), c.error) << c.input;
        if (c.error != ERROR_SUCCESS)
            continue;
        EXPECT_EQ(out.folder.text(), c.folder) << c.input;
        EXPECT_EQ(out.mask, c.mask) << c.input;
        EXPECT_EQ(out.literal, c.literal) << c.input;
    }
}

TEST(WildcardMask, FollowsTheWindowsRules) {
    struct {
        const char* mask;
        const char* name;
        bool matches;
    } cases[] = {
        {"*.*", "noext", true},
        {"*.*", "a.b.c", true},
        {"*", ".hidden", true},
        {"*.txt", "A.TXT", true},
        {"*.txt", "a.b.txt", true},
        {"*.txt", "a.txt.bak", false},
        {"*.txt", "atxt", false},
        {"*.", "README", true},
        {"*.", "read.me", false},
        {"a?c", "abc", true},
        {"a?c", "ac", false},
        {"file?.log", "file.log", true},
        {"file?.log", "file1.log", true},
        {"file?.log", "file12.log", false},
        {"ab?", "ab", true},
        {"ab??", "abc", true},
        {"*.t?t", "x.txt", true},
        {"data.*", "data", true},
        {"data.*", "data.x", true},
        {"data.*", "database", false},
        {"ÄRGER*", "ärger.doc", true},
        {"*ß*", "STRASSE", false},
        {"x*y*z", "x123y45z", true},
        {"x*y*z", "x123z", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WildcardMask(c.mask).matches(c.name), c.matches) << c.mask << " " << c.name;
    EXPECT_TRUE(WildcardMask("*.*").matchesEverything());
    EXPECT_FALSE(WildcardMask("*.txt").matchesEverything());
}
