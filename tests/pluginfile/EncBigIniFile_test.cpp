// TEncBigIniFile's additions: whole sections, numbered lists, colours.
#include "common/Exceptions.h"
#include "support/PluginFileHelpers.h"

#include <gtest/gtest.h>

namespace {

// Collects the literals into a TStringList in the given order, for lines to write.
TStringList linesOf(std::initializer_list<const char*> texts) {
    TStringList list;
    for (const char* t : texts)
        list.Add(t);
    return list;
}

TEST(EncBigIniFile, WriteSectionValues) {
    struct {
        const char* name;
        std::vector<const char*> before; // empty: section missing
        TStringList written;
        bool changed;
        const char* after;
    } cases[] = {
        {"missing", {}, linesOf({"a=1", "b=2"}), true, "[S]\na=1\nb=2\n\n"},
        {"same lines", {"a=1", "b=2"}, linesOf({"a=1", "b=2"}), false, "[s]\na=1\nb=2\n\n"},
        {"one differs", {"a=1", "b=2"}, linesOf({"a=1", "b=3"}), true, "[s]\na=1\nb=3\n\n"},
        {"other count", {"a=1", "b=2"}, linesOf({"c=3"}), true, "[s]\nc=3\n\n"},
    };
    // Every case starts from a fresh ini whose "before" lines sit in section "s". The expected
    // text shows that an existing section keeps its spelling, while a missing one is created as
    // "S".
    for (auto& c : cases) {
        TEncBigIniFile ini;
        for (const char* line : c.before)
            ini.WriteString("s", std::string(line).substr(0, 1), std::string(line).substr(2));
        // Clears the flag so HasChanged reports only what WriteSectionValues did. Writing
        // identical lines must not count as a change.
        ini.SetHasChanged(false);
        ini.WriteSectionValues("S", c.written);
        EXPECT_EQ(ini.HasChanged(), c.changed) << c.name;
        EXPECT_EQ(readAllText(ini), c.after) << c.name;
    }
}

TEST(EncBigIniFile, NumberedLists) {
    TEncBigIniFile ini;
    ini.WriteString("L", "Count", "3");
    ini.WriteString("L", "1", "a");
    ini.WriteString("L", "3", "c");
    ini.WriteString("L", "other", "x");
    TStringList read;
    // Count says 3 but key "2" is missing, so the default "?" fills the gap. "other" is not part
    // of the list, and "l" finds "L" ignoring case.
    ini.ReadNumberedList("l", read, "?");
    EXPECT_EQ(read.CommaText(), "a,?,c");

    ini.SetHasChanged(false);
    ini.WriteNumberedList("L", linesOf({"x", "y"}));
    EXPECT_TRUE(ini.HasChanged());
    // The writer rewrites Count, drops the old numbered keys, appends the new ones after "other",
    // and keeps "other".
    EXPECT_EQ(readAllText(ini), "[L]\nCount=2\nother=x\n1=x\n2=y\n\n");
    // Writing the same list again leaves the lines as they are: no change.
    ini.SetHasChanged(false);
    ini.WriteNumberedList("L", linesOf({"x", "y"}));
    EXPECT_FALSE(ini.HasChanged());

    // A hand-edited huge count neither hangs the writer nor exhausts the reader.
    ini.WriteString("L", "Count", "2147483647");
    ini.WriteString("L", "2000000000", "far");
    ini.WriteNumberedList("L", linesOf({"only"}));
    // The stray key "2000000000" is gone, so the writer removed old entries without stepping
    // through two billion numbers.
    EXPECT_EQ(readAllText(ini), "[L]\nCount=1\nother=x\n1=only\n\n");
    ini.WriteString("L", "Count", "2147483647");
    TStringList capped;
    ini.ReadNumberedList("L", capped, "");
    // The reader stops at MaxNumberedListCount entries and fills the missing ones with the default
    // "".
    EXPECT_EQ(capped.Count(), TEncBigIniFile::MaxNumberedListCount);
    EXPECT_EQ(capped[0], "only");
}

TEST(EncBigIniFile, Colours) {
    TEncBigIniFile ini;
    // Colours are stored as eight hex digits: 0x0000FF gives "000000FF" and -1 gives "FFFFFFFF".
    ini.WriteColor("c", "red", 0x0000FF);
    ini.WriteColor("c", "white", -1);
    for (const char* bad : {"xyz", "0x12", "", "-1"})
        ini.WriteString("bad", bad[0] ? bad : "empty", bad);
    EXPECT_EQ(ini.ReadString("c", "red", ""), "000000FF");
    EXPECT_EQ(ini.ReadString("c", "white", ""), "FFFFFFFF");
    EXPECT_EQ(ini.ReadColor("c", "red", 0), 0xFF);
    EXPECT_EQ(ini.ReadColor("c", "white", 0), -1);
    EXPECT_EQ(ini.ReadColor("c", "missing", 0x123456), 0x123456);
    // A missing key returns the default unchanged, negative ones included.
    EXPECT_EQ(ini.ReadColor("c", "missing", -2), -2);
    // Stored text not in the written colour form, even "0x12" or "-1", raises EConvertError
    // instead of returning the default.
    for (const char* key : {"xyz", "0x12", "empty", "-1"})
        EXPECT_THROW(ini.ReadColor("bad", key, 0), EConvertError) << key;
}

} // namespace
