// Lookups and changes in memory: keys, integers, Booleans, sections, remembered positions.
#include "support/PluginFileHelpers.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

namespace {

// Exposes the remembered section position.
struct ProbeIni : TEncBigIniFile {
    // FPrevSectionIndex is accessible only to derived classes, hence this probe.
    int prevSectionIndex() const { return FPrevSectionIndex; }
};

TEST(PluginFileAccess, ReadStringFindsTheFirstKeyIgnoringCase) {
    TempFolder dir;
    ProbeIni ini;
    // Holds a line without '=', two keys differing only in case, a key with a non-ASCII first
    // letter in an ANSI byte, an indented key and an empty value.
    ini.SetFileName(dir.write("k.ini", "[Main]\nnoequals\nKey=first\nkey=second\n\xC4rger=\xE4\n"
                                       " Key=indented\nempty=\n"));
    struct {
        const char* section;
        const char* key;
        const char* expected;
    } cases[] = {
        {"main", "KEY", "first"},     {"MAIN", "ärger", "ä"},      {"Main", " key", "indented"},
        {"Main", "empty", ""},        {"Main", "missing", "dflt"}, {"Other", "Key", "dflt"},
        {"Main", "noequals", "dflt"},
    };
    // The first matching line wins ("first"). Case is ignored even for "ä", leading blanks are
    // part of the key, and a line without '=' is no key.
    for (const auto& c : cases)
        EXPECT_EQ(ini.ReadString(c.section, c.key, "dflt"), c.expected)
            << c.section << "/" << c.key;
}

TEST(PluginFileAccess, ReadIntegerAndReadBool) {
    TEncBigIniFile ini;
    const char* values[] = {"1F", "$1F",        "0x1F", "0X1f", "12abc", "",    " 7",
                            "-5", "2147483648", "TRUE", "true", "0",     "yes", "0x"};
    for (const char* v : values)
        ini.WriteString("n", v[0] ? v : "(empty)", v);
    struct {
        const char* key;
        int32_t integer;
        bool boolFromTrue;
        bool boolFromFalse;
    } cases[] = {
        {"1F", -1, true, false},  {"$1F", 31, true, true},    {"0x1F", 31, true, true},
        {"0X1f", 31, true, true}, {"12abc", -1, true, false}, {"(empty)", -1, true, false},
        {" 7", 7, true, true},    {"-5", -5, true, true},     {"2147483648", -1, true, false},
        {"TRUE", -1, true, true}, {"true", -1, true, true},   {"0", 0, false, false},
        {"yes", -1, true, false}, {"0x", -1, true, false},    {"missing", -1, true, false},
    };
    // ReadInteger takes decimal, "$" or "0x" hex and a leading blank. Trailing text, a bare "1F",
    // "0x", an empty value and 2147483648 (one past INT32_MAX) fall back to the default. ReadBool
    // gives false for "0", true for other integers and for "TRUE"/"true", and the default
    // otherwise.
    for (const auto& c : cases) {
        EXPECT_EQ(ini.ReadInteger("n", c.key, -1), c.integer) << c.key;
        EXPECT_EQ(ini.ReadBool("n", c.key, true), c.boolFromTrue) << c.key;
        EXPECT_EQ(ini.ReadBool("n", c.key, false), c.boolFromFalse) << c.key;
    }
    ini.WriteInteger("w", "i", -42);
    ini.WriteBool("w", "t", true);
    ini.WriteBool("w", "f", false);
    // Booleans are written as 1 and 0.
    EXPECT_EQ(readAllText(ini).substr(readAllText(ini).find("[w]")), "[w]\ni=-42\nt=1\nf=0\n\n");
}

TEST(PluginFileAccess, WriteStringAddsReplacesAndCountsChanges) {
    TEncBigIniFile ini;
    ini.WriteString("s", "a", "1");
    EXPECT_TRUE(ini.HasChanged());
    ini.FlushFile(); // unbound: writes nothing, clears the flag
    EXPECT_FALSE(ini.HasChanged());
    ini.WriteString("S", "A", "1"); // same line text? no: key case differs, so it is replaced
    EXPECT_TRUE(ini.HasChanged());
    ini.SetHasChanged(false);
    ini.WriteString("s", "A", "1"); // identical line: no change
    EXPECT_FALSE(ini.HasChanged());
    ini.WriteString("s", "b", "2");
    EXPECT_EQ(readAllText(ini), "[s]\nA=1\nb=2\n\n");

    ini.SetHasChanged(false);
    ini.DeleteKey("new", "x"); // creates an empty section that is never written
    EXPECT_FALSE(ini.HasChanged());
    // The empty "new" section exists (two names) yet is left out of the text.
    EXPECT_EQ(ini.SectionNames().Count(), 2);
    EXPECT_EQ(readAllText(ini), "[s]\nA=1\nb=2\n\n");
    ini.DeleteKey("s", "A");
    EXPECT_TRUE(ini.HasChanged());
    ini.WriteString("s", "", "x"); // an empty key erases the section
    EXPECT_EQ(readAllText(ini), "");
    // Only "new" remains, since "s" was erased.
    EXPECT_EQ(ini.SectionNames().Count(), 1);
}

TEST(PluginFileAccess, SectionReaders) {
    TEncBigIniFile ini;
    ini.WriteString("s", "a", "1");
    ini.WriteString("s", "b", "2");
    // A raw line without '=' is put straight into the section's line list.
    ini.SectionNames().GetSectionItems(0).Add("raw line");
    TStringList keys;
    keys.Add("kept");
    ini.ReadSection("s", keys);
    // ReadSection appends without clearing ("kept" stays). The raw line contributes an empty key.
    EXPECT_EQ(keys.CommaText(), "kept,a,b,\"\"");
    TStringList values;
    ini.ReadSectionValues("S", values);
    EXPECT_EQ(values.CommaText(), "a=1,b=2,\"raw line\"");
    // An unknown section leaves the list untouched, still four entries.
    ini.ReadSection("missing", keys);
    EXPECT_EQ(keys.Count(), 4);
    TStringList names;
    names.Add("old");
    // Unlike ReadSection, ReadSections replaces the list's content ("old" is gone).
    ini.ReadSections(names);
    EXPECT_EQ(names.CommaText(), "s");
    EXPECT_TRUE(ini.ValueExists("s", "B"));
    // ValueExists matches keys ignoring case, never values.
    EXPECT_FALSE(ini.ValueExists("s", "1"));
}

TEST(PluginFileAccess, LookupsStartAtTheRememberedPosition) {
    ProbeIni ini;
    for (const char* s : {"a", "b", "c", "d"})
        ini.WriteString(s, "k", s);
    // After the writes, the remembered index is the last section used, "d" at 3.
    EXPECT_EQ(ini.prevSectionIndex(), 3);
    EXPECT_EQ(ini.ReadString("B", "k", ""), "b");
    EXPECT_EQ(ini.prevSectionIndex(), 1);
    EXPECT_EQ(ini.ReadString("missing", "k", "-"), "-");
    EXPECT_EQ(ini.prevSectionIndex(), 1); // a miss leaves it

    // A second section of the same name (only possible by editing the list directly) shows
    // the order of the search: from the last hit on, wrapping around.
    ini.SectionNames().AddSection("a");
    // The second "a" lands at index 4.
    ini.SectionNames().GetSectionItems(4).Add("k=second a");
    // The search starts at the remembered "b" (1) and runs 1, 2, 3, 4, so it reaches the second
    // "a" before wrapping to index 0.
    EXPECT_EQ(ini.ReadString("a", "k", ""), "second a");
    // The remembered index is now 4, so the second "a" is found first again.
    EXPECT_EQ(ini.ReadString("a", "k", ""), "second a");
    // The section list keeps its own start position, separate from the ini's. From 1, "A" is found
    // at 4; from 4, "b" wraps round to 1; from 1, "a" is at 4 again.
    ini.SectionNames().FPrevIndex = 1;
    EXPECT_EQ(ini.SectionNames().IndexOf("A"), 4);
    EXPECT_EQ(ini.SectionNames().IndexOf("b"), 1);
    EXPECT_EQ(ini.SectionNames().IndexOf("a"), 4);

    // Erasing the last section, where the remembered position points, resets it.
    ini.EraseSection("a");
    // Only the "a" at index 4 was erased. The first "a" still answers below, and both remembered
    // positions fall back to 0.
    EXPECT_EQ(ini.SectionNames().Count(), 4);
    EXPECT_EQ(ini.prevSectionIndex(), 0);
    EXPECT_EQ(ini.SectionNames().FPrevIndex, 0);
    EXPECT_EQ(ini.ReadString("d", "k", ""), "d");
    EXPECT_EQ(ini.ReadString("a", "k", ""), "a");
    ini.EraseSection("d");
    ini.EraseSection("c");
    EXPECT_EQ(ini.ReadString("b", "k", ""), "b");
    ini.WriteString("e", "k", "e");
    // After "c" and "d" are erased, "e" is appended at index 2 and becomes the remembered section.
    EXPECT_EQ(ini.prevSectionIndex(), 2);
    EXPECT_EQ(readAllText(ini), "[a]\nk=a\n\n[b]\nk=b\n\n[e]\nk=e\n\n");
}

TEST(PluginFileAccess, SectionListValuesKeepEveryEntryASection) {
    TEncBigIniFile ini;
    TSectionList& sections = ini.SectionNames();
    // Name=value entries are matched ignoring case, so the second call replaces the first.
    sections.SetValue("Name", "v1");
    sections.SetValue("NAME", "v2");
    EXPECT_EQ(sections.GetValue("name"), "v2");
    EXPECT_EQ(sections.Count(), 1);
    // The whole entry text "NAME=v2" serves as the section name, so WriteString finds it and adds
    // no section.
    ini.WriteString("NAME=v2", "k", "1"); // the entry is a section with its own line list
    EXPECT_EQ(sections.Count(), 1);
    // Setting an empty value removes the entry.
    sections.SetValue("name", "");
    EXPECT_EQ(sections.Count(), 0);
    sections.Add("plain"); // added without a line list: readers treat it as empty
    EXPECT_EQ(ini.ReadString("plain", "k", "none"), "none");
}

} // namespace
