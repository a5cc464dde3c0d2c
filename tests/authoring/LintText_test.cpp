// The text helpers every check runs on every line: each must answer exactly as the plain
// library or per-character version it stands in for.
#include "authoring/LintContext.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using authoring::EqualIgnoringAsciiCase;
using authoring::FieldList;
using authoring::FindFirstOf;
using authoring::FindLastOf;
using authoring::LowerAsciiInPlace;
using authoring::SplitFields;
using authoring::StartsIgnoringAsciiCase;

// Every byte value at every place of the eight-byte steps and of the tail after them.
TEST(LintText, AsciiTextFoundAndLoweredExactlyAsByteByByte) {
    for (std::size_t size : {1u, 7u, 8u, 9u, 16u, 21u}) {
        for (int value = 0; value < 256; ++value) {
            for (std::size_t at = 0; at < size; ++at) {
                std::string text(size, 'Q');
                text[at] = static_cast<char>(value);
                std::string expected = text;
                for (char& c : expected)
                    if (c >= 'A' && c <= 'Z')
                        c = static_cast<char>(c - 'A' + 'a');
                ASSERT_EQ(authoring::IsAsciiText(text), value < 0x80);
                const bool ascii = LowerAsciiInPlace(text.data(), text.data() + text.size());
                ASSERT_EQ(ascii, value < 0x80) << "byte " << value << " at " << at;
                if (ascii) {
                    ASSERT_EQ(text, expected) << "byte " << value << " at " << at;
                }
            }
        }
    }
}

TEST(LintText, FindFirstOfAndLastOfAnswerAsTheLibrary) {
    const std::string_view texts[] = {"", "abc", "C:\\x/y\\*.tmp", "/", "\\a\\", "*?x?*"};
    const std::string_view sets[] = {"\\/", "*?", "+^${}", "x"};
    for (const std::string_view text : texts)
        for (const std::string_view set : sets) {
            EXPECT_EQ(FindFirstOf(text, set), text.find_first_of(set)) << text << " " << set;
            EXPECT_EQ(FindLastOf(text, set), text.find_last_of(set)) << text << " " << set;
        }
}

// Only ASCII letters match in the other case; "@" and "`" sit next to the capitals and the small
// letters but are none.
TEST(LintText, AsciiCaseIgnoredForLettersOnly) {
    EXPECT_TRUE(EqualIgnoringAsciiCase("DeLeTe", "delete"));
    EXPECT_TRUE(EqualIgnoringAsciiCase("", ""));
    EXPECT_FALSE(EqualIgnoringAsciiCase("delete", "delet"));
    EXPECT_FALSE(EqualIgnoringAsciiCase("@", "`"));
    EXPECT_FALSE(EqualIgnoringAsciiCase("[", "{"));
    EXPECT_FALSE(EqualIgnoringAsciiCase("\xC4", "\xE4")); // no letter of ASCII
    EXPECT_TRUE(StartsIgnoringAsciiCase("ACTION12", "Action"));
    EXPECT_FALSE(StartsIgnoringAsciiCase("Act", "Action"));
    EXPECT_TRUE(StartsIgnoringAsciiCase("x", ""));
}

// Fields trimmed, their offsets at the trimmed text (an empty field at its start), a last
// empty field dropped as SplitText drops it.
TEST(LintText, SplitFieldsTrimsAndPlacesEachField) {
    struct Case {
        std::string_view text;
        std::string_view delimiter;
        std::vector<std::pair<std::string_view, std::size_t>> fields;
    };
    const Case cases[] = {
        {"file| delete |C:\\x", "|", {{"file", 0}, {"delete", 6}, {"C:\\x", 14}}},
        {"a||  |b|", "|", {{"a", 0}, {"", 2}, {"", 3}, {"b", 6}}},
        {" \t", "|", {{"", 0}}},
        {"", "|", {}},
        {"*.log; *.tmp ;", ";", {{"*.log", 0}, {"*.tmp", 7}}},
        {"%1%+OR+HKCU|x +or+ y", "+or+", {{"%1%", 0}, {"HKCU|x", 7}, {"y", 19}}},
    };
    for (const Case& c : cases) {
        const FieldList fields = SplitFields(c.text, c.delimiter);
        ASSERT_EQ(fields.size(), c.fields.size()) << c.text;
        for (std::size_t i = 0; i < fields.size(); ++i) {
            EXPECT_EQ(fields[i].text, c.fields[i].first) << c.text << " field " << i;
            EXPECT_EQ(fields[i].offset, c.fields[i].second) << c.text << " field " << i;
        }
    }
}

} // namespace
