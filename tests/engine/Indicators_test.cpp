// Indicators: registry, OS and path alternatives, "+or+" lines, and their messages.
#include "engine/UMagicCleaner.h"
#include "platform/registry/RegistryTypes.h"
#include "system/USystemLevel.h"
#include "tests/engine/support/EngineTestMachine.h"

#include <algorithm>
#include <gtest/gtest.h>

using engine_testing::EngineTestMachine;
using engine_testing::LogCapture;

namespace {

using Lines = std::vector<std::string>;

// One machine is shared by every test: a string value, the key's default value and two DWORDs
// under HKCU\Software\IndicatorTest, plus the folder C:\Data\Some Folder and the file
// C:\Data\file.txt; each test gets its own engine and log.
class IndicatorsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        box = new EngineTestMachine();
        const uint32_t hkcu = platform::HKEY_CURRENT_USER;
        box->setString(hkcu, "Software\\IndicatorTest", "Str", "Hello World");
        // The empty value name sets the key's default value, which the cases reach through the
        // names standard and Default.
        box->setString(hkcu, "Software\\IndicatorTest", "", "default text");
        box->setDword(hkcu, "Software\\IndicatorTest", "Num", 42);
        box->setDword(hkcu, "Software\\IndicatorTest", "Flag", 1);
        box->machine().files().forceDirectories("C:\\Data\\Some Folder");
        box->writeTextFile("C:\\Data\\file.txt", "x");
    }
    static void TearDownTestSuite() {
        delete box;
        box = nullptr;
    }
    // Both hooks restore the machine's own system level, so a version chosen by UseVersion never
    // carries into the next test.
    void SetUp() override { InitSystemLevel(box->machine()); }
    void TearDown() override { InitSystemLevel(box->machine()); }

    // Wraps the given lines in a TStringList for CheckIndicators; the tests show one unfulfilled
    // line is enough to make the whole list fail.
    bool check(std::initializer_list<std::string> lines) {
        TStringList list;
        for (const auto& line : lines)
            list.Add(line);
        return engine.CheckIndicators(list);
    }

    // Switches the system level to a named profile's version record, bitness and metrics while
    // keeping the machine's own token.
    static void UseVersion(const char* profileName) {
        const platform::VersionProfile* p = platform::FindVersionProfile(profileName);
        ASSERT_NE(p, nullptr);
        InitSystemLevel(p->record, p->x64, p->metrics, box->machine().token());
    }

    static EngineTestMachine* box;
    TMagicCleaner engine{box->machine()};
    // Collects the engine's log lines in log.lines for the tests to compare.
    LogCapture log{engine};
};

EngineTestMachine* IndicatorsTest::box = nullptr;

// An empty list is fulfilled and still logs the start, the check, the verdict and the end.
TEST_F(IndicatorsTest, EmptyListIsFulfilled) {
    EXPECT_TRUE(check({}));
    EXPECT_EQ(log.lines, (Lines{"Indicator: START", "Prüfe Voraussetzungen",
                                "Voraussetzungen erfüllt", "Indicator: Ende"}));
}

// A registry alternative is root|path[|value[|kind|reference]]: the root takes its short or long
// name in any case, the path ignores case and leading or trailing backslashes, a bare value only
// has to exist, and kind s compares text ignoring case, n compares integers and b takes only 0 or
// 1. Anything else is a file or folder path, matched ignoring case.
TEST_F(IndicatorsTest, EvaluatesEachKindOfAlternative) {
    const struct {
        const char* line;
        bool fulfilled;
    } cases[] = {
        {"HKLM", true},
        {"hkcu|Software\\IndicatorTest", true},
        {"HKEY_CURRENT_USER|software\\indicatortest\\", true},
        {"HKCU|\\Software\\IndicatorTest", true}, // "from the root", as the registry class reads it
        {"HKCU|Software\\NoSuchKey", false},
        {"HKCU|Software\\IndicatorTest|Num", true}, // exists, whatever its type
        {"HKCU|Software\\IndicatorTest|Missing", false},
        {"HKCU|Software\\IndicatorTest|Str|s|hello world", true},
        {"HKCU|Software\\IndicatorTest|Str|S|Hello", false},
        {"HKCU|Software\\IndicatorTest|standard|s|DEFAULT TEXT", true},
        {"HKCU|Software\\IndicatorTest|Default|s|default text", true},
        {"HKCU|Software\\IndicatorTest|Num|n|42", true},
        {"HKCU|Software\\IndicatorTest|Num|n|41", false},
        {"HKCU|Software\\IndicatorTest|Num|n|forty", false},
        {"HKCU|Software\\IndicatorTest|Flag|b|1", true},
        {"HKCU|Software\\IndicatorTest|Flag|b|0", false},
        {"HKCU|Software\\IndicatorTest|Flag|b|2", false},
        {"HKCU|Software\\IndicatorTest|Str|n|5", false},  // a string is no integer
        {"HKCU|Software\\IndicatorTest|Num|s|42", false}, // an integer is no string
        {"HKCU|Software\\IndicatorTest|Str|s", false},    // four pieces: no usable reference
        {"HKCU|Software\\IndicatorTest|Str|x|1", false},
        {"C:\\Data\\Some Folder", true},
        {"c:\\data\\SOME FOLDER", true},
        {"C:\\Data\\file.txt", true},
        {"C:\\Data\\file.txt\\", false}, // names neither the file nor a folder
        {"C:\\Data\\Some Folder\\", true},
        {"C:\\Data\\nothing.txt", false},
        {"C:\\Data|file.txt", false}, // the whole alternative is the path
        {"C:\\Data\\nothing.txt+or+C:\\Data\\file.txt", true},
        {"C:\\Data\\nothing.txt +OR+ C:\\Data\\file.txt", true},
        {"+or+C:\\Data\\nothing.txt", false}, // an empty alternative names no condition
        {"", false},
    };
    // The trace labels each failure with the line that produced it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(check({c.line}), c.fulfilled);
    }
}

// The line is echoed in lowercase and split into its pieces, yet the stored value is reported with
// its own case, Hello World.
TEST_F(IndicatorsTest, RegistryComparisonReportsItsSteps) {
    EXPECT_TRUE(check({"HKCU|Software\\IndicatorTest|Str|s|Hello World"}));
    EXPECT_EQ(
        log.lines,
        (Lines{"Indicator: START", "Prüfe Voraussetzungen",
               "Indicator: hkcu|software\\indicatortest|str|s|hello world",
               "Indicator: Registrytyp recognized", "Indicator: HKey hkcu",
               "Indicator: RegPath software\\indicatortest", "Indicator: RegValue str",
               "Indicator: RefKind s", "Indicator: RefKind String recognized",
               "Indicator: check indicatortype REGISTRY identified",
               "Indicator: REGPATH opened software\\indicatortest",
               "Indicator: check REGVALUE exists", "Indicator: REGVALUE is String str Hello World",
               "Voraussetzungen erfüllt", "Indicator: Ende"}));
}

// Each case's reports must all appear in the given order, though other lines may come between
// them.
TEST_F(IndicatorsTest, MalformedReferencesAreReportedAsErrors) {
    const struct {
        const char* line;
        Lines expected; // in this order among the reports
    } cases[] = {
        {"HKCU|Software\\IndicatorTest|Flag|b|2",
         {"Indicator, Parameter 4 / 5 error, parameter 5 is not a Bool (0 or 1)2",
          "Indicator: REGVALUE no known type!!flag"}},
        {"HKCU|Software\\IndicatorTest|Num|n|4x",
         {"Indicator: Parameter 4 / 5 error, parameter 5 is not a number4x",
          "Indicator: REGVALUE no known type!!num"}},
        {"HKCU|Software\\IndicatorTest|Num|q|1",
         {"Indicator, Parameter 4 / 5 error, not a valid type in parameter 4 (s|n|b)q<--->1",
          "Indicator: REGVALUE no known type!!num"}},
        {"HKCU|Software\\IndicatorTest|Missing|s|1",
         {"Indicator: REGVALUE does not exist missing"}},
        {"HKCU|Software\\IndicatorTest|Str|n|1",
         {"Indicator: Error REGVALUE not INTEGER str", "Indicator: REGVALUE is INTEGER str"}},
        {"HKCU|Software\\IndicatorTest|Num|b|1", {"Indicator: REGVALUE is BOOLTYPE num"}},
        {"HKCU|Software\\IndicatorTest|Str|b|1",
         {"Indicator: Error REGVALUE not BOOLTYPE str", "Indicator: REGVALUE is BOOLTYPE str"}},
        {"HKCU|Software\\IndicatorTest|Num|s|1",
         {"Indicator: Error REGVALUE not String num", "Indicator: REGVALUE is String num "}},
        {"+or+", {"Indikator: error, parameter count = 0 exit"}},
        {"HKCU|Software\\Nope", {"Indicator: not fullfilled!", "Voraussetzungen nicht erfüllt"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        // Cleared so that reports from an earlier case cannot satisfy this one.
        log.lines.clear();
        check({c.line});
        // Each search starts at the previous match, which enforces the order; once a line is
        // missing, from stays at end and every later line is reported missing too.
        auto from = log.lines.begin();
        for (const std::string& line : c.expected) {
            from = std::find(from, log.lines.end(), line);
            EXPECT_NE(from, log.lines.end()) << "missing: " << line;
        }
    }
}

// OSW7+OR+osw10 holds on win7, win10 and win11 but on none of the 8, 8.1, 2008 R2 or XP profiles;
// on win2008r2 no listed name holds, and on win98se only OSW98SE does, not OSW98.
TEST_F(IndicatorsTest, OsNamesStandForExactlyOneVersion) {
    const struct {
        const char* profile;
        bool win7or10;
    } cases[] = {{"win7", true},  {"win10", true},      {"win11", true}, {"win81", false},
                 {"win8", false}, {"win2008r2", false}, {"winxp", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.profile);
        UseVersion(c.profile);
        EXPECT_EQ(check({"OSW7+OR+osw10"}), c.win7or10);
    }
    UseVersion("win2008r2");
    for (const char* name :
         {"OSW95", "OSW98", "OSW98SE", "OSWME", "OSWNT", "OSW2K", "OSWXP", "OS2003", "OSVISTA",
          "OSW7", "OSW8", "OSW81", "OSW2012", "OSW2012R2", "OSW10"})
        EXPECT_FALSE(check({name})) << name;
    UseVersion("win98se");
    EXPECT_TRUE(check({"osw98se"}));
    EXPECT_FALSE(check({"osw98"}));
}

// The first line fails because C:\nothing is missing, yet the second line is still evaluated; its
// OSW10 alternative holds, so C:\skipped is never logged, and the list as a whole fails.
TEST_F(IndicatorsTest, StopsAtTheFirstFulfilledAlternativeButEvaluatesEveryLine) {
    UseVersion("win10");
    EXPECT_FALSE(check({"C:\\nothing", "OSW10+or+C:\\skipped"}));
    // Alternatives are logged in lowercase behind "Indicator: " as they are evaluated, so their
    // absence shows they were skipped.
    EXPECT_NE(std::find(log.lines.begin(), log.lines.end(), "Indicator: osw10"), log.lines.end());
    EXPECT_EQ(std::find(log.lines.begin(), log.lines.end(), "Indicator: c:\\skipped"),
              log.lines.end());
    // The verdict is the second-to-last line; the last is the closing "Indicator: Ende".
    EXPECT_EQ(log.lines[log.lines.size() - 2], "Voraussetzungen nicht erfüllt");
}

} // namespace
