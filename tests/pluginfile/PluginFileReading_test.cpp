// Reading plug-in files: line rules, the five switches, duplicate sections, bad input.
#include "common/CodePage.h"
#include "common/Exceptions.h"
#include "pluginfile/Utf8PluginFiles.h"
#include "support/PluginFileHelpers.h"
#include "support/TempFolder.h"

#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace std::string_literals;

namespace {

TEST(PluginFileReading, LineRulesWithoutSwitches) {
    TempFolder dir;
    // Lines before the first header are dropped, and so are the blank line and the "\x1A" line.
    // "[]" is a section named "", "[B] " with its trailing blank is an ordinary line, and the last
    // line is kept without its line end.
    const std::string path = dir.write("a.ini", "pre=dropped\r\n\r\n[A]\r\nk=v\r\n\x1A\r\n"
                                                "[]\r\nempty=name\r\n[B] \r\nx=1\r\n"
                                                "[C]\r\n[D]\r\nlast=no line end");
    TEncBigIniFile ini;
    ini.SetFileName(path);
    EXPECT_EQ(readAllText(ini),
              "[A]\nk=v\n\n[]\nempty=name\n[B] \nx=1\n\n[D]\nlast=no line end\n\n");
    TStringList names;
    ini.ReadSections(names);
    EXPECT_EQ(names.CommaText(), "A,\"\",C,D");
    // Loading a file never counts as a change.
    EXPECT_FALSE(ini.HasChanged());
}

// One section whose lines show each switch and the order in which they act.
constexpr const char* kSwitchInput = "[S]\n"
                                     "; comment\n"
                                     ";note=x\n"
                                     "key  =  value  \n"
                                     "  indented = 1\n"
                                     "q=\"quoted\"\n"
                                     "m=\"mixed'\n"
                                     "e=''\n"
                                     "one='\n"
                                     "=\"x\"\n"
                                     "noequals\n"
                                     "t=\t\"v\"  \n"
                                     "[Hdr] \n";

TEST(PluginFileReading, TheFiveSwitchesInTheirOrder) {
    struct Case {
        const char* name;
        bool comments, invalid, whiteSpace, apostrophes, trim;
        std::vector<std::string> lines;
    };
    // Each switch alone: DropCommentLines drops lines starting ';'. FilterOutInvalid drops lines
    // without '=' but keeps ";note=x". DropWhiteSpace removes blanks and tabs around '=' only.
    // DropApostrophes unwraps values in matching quotes of one kind and leaves mismatched or
    // single ones. TrimRight cuts trailing blanks, but "[Hdr]" stays a line, not a header.
    const Case cases[] = {
        {"none",
         false,
         false,
         false,
         false,
         false,
         {"; comment", ";note=x", "key  =  value  ", "  indented = 1", "q=\"quoted\"", "m=\"mixed'",
          "e=''", "one='", "=\"x\"", "noequals", "t=\t\"v\"  ", "[Hdr] "}},
        {"DropCommentLines",
         true,
         false,
         false,
         false,
         false,
         {"key  =  value  ", "  indented = 1", "q=\"quoted\"", "m=\"mixed'", "e=''", "one='",
          "=\"x\"", "noequals", "t=\t\"v\"  ", "[Hdr] "}},
        {"FilterOutInvalid",
         false,
         true,
         false,
         false,
         false,
         {";note=x", "key  =  value  ", "  indented = 1", "q=\"quoted\"", "m=\"mixed'", "e=''",
          "one='", "=\"x\"", "t=\t\"v\"  "}},
        {"DropWhiteSpace",
         false,
         false,
         true,
         false,
         false,
         {"; comment", ";note=x", "key=value  ", "  indented=1", "q=\"quoted\"", "m=\"mixed'",
          "e=''", "one='", "=\"x\"", "noequals", "t=\"v\"  ", "[Hdr] "}},
        {"DropApostrophes",
         false,
         false,
         false,
         true,
         false,
         {"; comment", ";note=x", "key  =  value  ", "  indented = 1", "q=quoted", "m=\"mixed'",
          "e=", "one='", "=\"x\"", "noequals", "t=\t\"v\"  ", "[Hdr] "}},
        {"TrimRight",
         false,
         false,
         false,
         false,
         true,
         {"; comment", ";note=x", "key  =  value", "  indented = 1", "q=\"quoted\"", "m=\"mixed'",
          "e=''", "one='", "=\"x\"", "noequals", "t=\t\"v\"", "[Hdr]"}},
        // Quotes go before trimming, so trailing blanks protect them.
        {"all five",
         true,
         true,
         true,
         true,
         true,
         {"key=value", "  indented=1", "q=quoted", "m=\"mixed'", "e=", "one='", "=\"x\"",
          "t=\"v\""}},
    };
    TempFolder dir;
    const std::string path = dir.write("s.ini", kSwitchInput);
    for (const Case& c : cases) {
        TEncBigIniFile ini;
        ini.SetFlagDropCommentLines(c.comments);
        ini.SetFlagFilterOutInvalid(c.invalid);
        ini.SetFlagDropWhiteSpace(c.whiteSpace);
        ini.SetFlagDropApostrophes(c.apostrophes);
        ini.SetFlagTrimRight(c.trim);
        // The switches act while loading, so they are set before SetFileName.
        ini.SetFileName(path);
        TStringList lines;
        ini.ReadSectionValues("S", lines);
        std::vector<std::string> got;
        for (const auto& item : lines)
            got.push_back(item.text);
        EXPECT_EQ(got, c.lines) << c.name;
    }

    TEncBigIniFile engine;
    setEngineSwitches(engine);
    engine.SetFileName(path);
    EXPECT_EQ(engine.ReadString("s", "INDENTED", "missing"), "missing"); // blanks at start stay
    // The key must be given with its leading blanks, while the blanks around '=' are gone.
    EXPECT_EQ(engine.ReadString("S", "  indented", ""), "1");
}

TEST(PluginFileReading, DuplicateSectionsFirstWinsWithoutCallback) {
    TempFolder dir;
    const std::string path =
        dir.write("d.ini", "[A]\na=1\n[b]\nx=1\n[a]\na=2\nonly2=1\n[B]\ny=2\n[c]\nz=3\n");
    TEncBigIniFile ini(path);
    // Without a callback, the later "[a]" and "[B]" are dropped whole, matched ignoring case, so
    // only2 is lost. The first spelling stays.
    EXPECT_EQ(readAllText(ini), "[A]\na=1\n\n[b]\nx=1\n\n[c]\nz=3\n\n");
    EXPECT_EQ(ini.ReadString("a", "only2", "none"), "none");
    EXPECT_FALSE(ini.HasChanged()); // binding never counts as a change

    ini.AppendFromFile(path); // appending the same file again duplicates every section
    EXPECT_TRUE(ini.HasChanged());
    // The count stays 3, so the appended copies are treated as duplicates, not kept as extra
    // sections.
    EXPECT_EQ(ini.SectionNames().Count(), 3);
}

TEST(PluginFileReading, DuplicateSectionsWithCallback) {
    TempFolder dir;
    const std::string path =
        dir.write("d.ini", "[x]\nv=1\n[Y]\nw=1\n[x]\nv=2\n[X]\nv=3\n[y]\nw=2\n");
    std::vector<std::string> calls;
    TEncBigIniFile ini;
    // Keeps the later "x" each time; merges the later "y" into the earlier one.
    ini.SetEraseSectionCallback([&](const std::string& name, TStringList& sl1, TStringList& sl2) {
        // name is the later header's spelling. sl1 holds the kept section's lines and sl2 the new
        // section's, so the second call sees the x kept from the first.
        calls.push_back(name + ":" + sl1[0] + "/" + sl2[0]);
        if (name == "y") {
            sl1.AddStrings(sl2);
            // Returning true keeps the earlier section with the merged lines. Returning false
            // erases the earlier one and keeps the later in its own place, which is why "[X]" ends
            // up after "[Y]".
            return true;
        }
        return false;
    });
    ini.SetFileName(path);
    EXPECT_EQ(calls, (std::vector<std::string>{"x:v=1/v=2", "X:v=2/v=3", "y:w=1/w=2"}));
    EXPECT_EQ(readAllText(ini), "[Y]\nw=1\nw=2\n\n[X]\nv=3\n\n");
}

TEST(PluginFileReading, BadInputIsReadAsLinesNeverACrash) {
    TempFolder dir;
    // A 3 MiB line is longer than any buffer size tried.
    const std::string big(3 * 1024 * 1024, 'x');
    // Holds an embedded NUL, a lone CR, bytes that are not UTF-8, the huge line, and a last line
    // ending in CR without LF.
    const std::string content = std::string("[s]\n") + "nul=a\0b\n"s + "cr=1\rnext=2\r\n" +
                                "ansi=\x81\xE4\x80\n" + "big=" + big + "\n" + "tail=1\r";
    const std::string path = dir.write("bad.ini", content);
    std::string reference;
    // Lines that span the read buffer are put together whatever its size.
    for (int bufferSize : {1, 2, 7, 0, TEncIniFile::DefaultTextBufferSize}) {
        TEncBigIniFile ini;
        // Sizes 1, 2 and 7 make almost every line span several reads. 0 and the default size are
        // tried as well.
        ini.SetTextBufferSize(bufferSize);
        ini.SetFileName(path);
        EXPECT_EQ(ini.ReadString("s", "nul", ""), std::string("a\0b", 3));
        EXPECT_EQ(ini.ReadString("s", "cr", ""), "1\rnext=2"); // a lone CR ends no line
        EXPECT_EQ(ini.ReadString("s", "next", "none"), "none");
        // Each byte is mapped through the machine's ANSI code page to UTF-8. 0x81 becomes U+0081,
        // written as two bytes.
        EXPECT_EQ(ini.ReadString("s", "ansi", ""), "\xC2\x81ä€");
        EXPECT_EQ(ini.ReadString("s", "big", "").size(), big.size());
        EXPECT_EQ(ini.ReadString("s", "tail", ""), "1\r"); // no LF follows, so the CR stays
        const std::string all = readAllText(ini);
        // The first pass sets the reference, and every other buffer size must give identical text.
        if (reference.empty())
            reference = all;
        EXPECT_EQ(all, reference) << bufferSize;
    }
}

TEST(PluginFileReading, CodePageOfTheMachine) {
    TempFolder dir;
    const std::string path = dir.write("cp.ini", "[s]\nk=\xC4\xE4\n");
    TEncBigIniFile ini(path);
    EXPECT_EQ(ini.ReadString("s", "k", ""), "Ää");
    SetAnsiCodePage(1251);
    ini.SetFileName("");
    // The file is loaded again while 1251 is set. Restoring 1252 before ReadString shows that
    // conversion happens at load, not at lookup.
    ini.SetFileName(path);
    SetAnsiCodePage(1252);
    EXPECT_EQ(ini.ReadString("s", "k", ""), "Дд");
}

// Without the hook the mark hides the first header, as the host reads it; with it the file
// reads as its UTF-8 text, and a line that is no UTF-8 keeps its code-page reading.
TEST(PluginFileReading, Utf8FilesThroughTheReadingHook) {
    TempFolder dir;
    const std::string path = dir.write("bom.ini", "\xEF\xBB\xBF[1]\r\nName=Größe →\r\n"
                                                  "Ansi=\xE4\r\n");
    TEncBigIniFile plain(path);
    // The mark's bytes come before "[1]", so that line is no header and section "1" is not found.
    EXPECT_EQ(plain.ReadString("1", "Name", "missing"), "missing");
    TEncBigIniFile hooked;
    // The hook is installed before SetFileName because it acts on each line as it is loaded.
    hooked.SetEnDecryptFunction(Utf8FileReadingHook());
    hooked.SetFileName(path);
    EXPECT_EQ(hooked.ReadString("1", "Name", ""), "Größe →");
    EXPECT_EQ(hooked.ReadString("1", "Ansi", ""), "ä");
}

TEST(PluginFileReading, MissingFileIsNoErrorUnreadableFileRaises) {
    TempFolder dir;
    TEncBigIniFile ini;
    // Neither a missing file nor a missing folder is an error. The ini simply starts empty.
    EXPECT_NO_THROW(ini.SetFileName(dir.file("missing.ini")));
    EXPECT_NO_THROW(ini.SetFileName(dir.file("missing/below.ini")));
    EXPECT_EQ(ini.SectionNames().Count(), 0);

    // The two links point at each other, so opening either fails with ELOOP.
    ASSERT_EQ(symlink("loop2", dir.file("loop1").c_str()), 0);
    ASSERT_EQ(symlink("loop1", dir.file("loop2").c_str()), 0);
    struct {
        std::string path;
        int error;
    } cases[] = {
        {dir.file("loop1"), ELOOP},
        {dir.file(std::string(300, 'n')), ENAMETOOLONG},
    };
    // A 300-character name exceeds the usual 255-byte name limit, so the open fails with
    // ENAMETOOLONG.
    for (const auto& c : cases) {
        try {
            TEncBigIniFile failing;
            failing.SetFileName(c.path);
            // Reached only when SetFileName did not throw.
            ADD_FAILURE() << "no error for " << c.path;
        } catch (const EInOutError& e) {
            EXPECT_EQ(e.errorCode(), c.error);
            EXPECT_EQ(e.path(), c.path);
            // The message is the path, ": ", then the system's text for the error.
            EXPECT_EQ(std::string(e.what()), c.path + ": " + std::strerror(c.error));
        }
    }
}

TEST(PluginFileReading, HookSeesEveryLineBeforeTheSwitches) {
    TempFolder dir;
    const std::string path = dir.write("h.ini", "[s]\n\nxk = v\n");
    std::vector<std::string> seen;
    TEncBigIniFile ini;
    setEngineSwitches(ini);
    // On load, the hook is called with encrypt false and gets every raw line, blank lines and
    // headers included. Stripping the leading 'x' yields "k = v", which the engine switches then
    // turn into key "k".
    ini.SetEnDecryptFunction([&](const std::string& line, bool encrypt) {
        EXPECT_FALSE(encrypt);
        seen.push_back(line);
        return line.empty() || line[0] != 'x' ? line : line.substr(1);
    });
    ini.SetFileName(path);
    EXPECT_EQ(seen, (std::vector<std::string>{"[s]", "", "xk = v"}));
    EXPECT_EQ(ini.ReadString("s", "k", ""), "v");
}

} // namespace
