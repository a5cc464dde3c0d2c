// The internal-action executor on a fresh current machine: the eight browser tweaks on "Local
// State" and "Preferences" (exact file bytes afterwards, read-only handling, the temporary
// copy, Report, protected files, missing or broken files) and the hand-over of every other
// internal action to OnDoInternAction.
#include "engine/actions/InternAction.h"
#include "tests/engine/support/CurrentTestMachine.h"
#include "tests/engine/support/EngineTestMachine.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

using engine_testing::CurrentTestMachine;
using engine_testing::LogCapture;
using engine_testing::RunLine;
using Lines = std::vector<std::string>;
using platform::FILE_ATTRIBUTE_READONLY;

// Local State sample with the client identity members, an integer, an empty array and a raw
// non-ASCII character, so the tests can check the exact bytes of every rewrite.
constexpr const char* kLocalState =
    R"({"browser":{"last_redirect_origin":""},"user_experience_metrics":{"client_id":"abc-123",)"
    R"("client_id_timestamp":"1600000000","low_entropy_source3":42,"ongoing_logs":[],)"
    R"("reporting_enabled":true},"zeta":"grün"})";
constexpr const char* kHidden =
    R"({"browser":{"last_redirect_origin":""},"user_experience_metrics":{"low_entropy_source3":42,)"
    R"("reporting_enabled":true,"client_id_":"abc-123","client_id_timestamp_":"1600000000",)"
    R"("ongoing_logs_":"[]"},"zeta":"gr\u00fcn"})";
constexpr const char* kPreferences =
    R"({"search":{"suggest_enabled":true},"profile":{"name":"Ä"}})";

// Each test gets a fresh machine with both browser files in place; engine and log are built from
// test in declaration order, so test has to stay the first member.
class InternActions : public ::testing::Test {
protected:
    // base ends in a backslash so the file names append directly; copy is the ".tmp" file the
    // Local State tweaks write beside Local State, as the later tests check.
    void SetUp() override {
        base =
            test.machine().expandEnvironmentStrings("%LOCALAPPDATA%\\Google\\Chrome\\User Data\\");
        localState = base + "Local State";
        copy = localState + ".tmp";
        preferences = base + "Default\\Preferences";
        test.put(localState, kLocalState);
        test.put(preferences, kPreferences);
    }
    // True when the test machine reports FILE_ATTRIBUTE_READONLY among the file's attributes.
    bool readOnly(const std::string& path) {
        return test.machine().files().getFileAttributes(path) & FILE_ATTRIBUTE_READONLY;
    }
    // Drops the first and the last captured line, leaving the lines between them; it assumes log
    // holds at least two lines.
    Lines executorLines() const { return Lines(log.lines.begin() + 1, log.lines.end() - 1); }

    CurrentTestMachine test;
    TMagicCleaner engine{test.machine()};
    LogCapture log{engine};
    std::string base, localState, copy, preferences;
};

// 1 to 8 select a browser tweak and 0 means the line goes to the host; upper case and a "$" before
// the digit still select it, while a number outside 1 to 8, no number, letters, or any "|" part
// after the number give 0.
TEST_F(InternActions, SelectsTweakOrHost) {
    const std::pair<const char*, int> cases[] = {
        {"intern_7", 7},        {"INTERN_1", 1},         {"intern_8|x", 0}, {"intern_9", 0},
        {"intern_0", 0},        {"intern", 0},           {"intern_abc", 0}, {"intern_$3", 3},
        {"intern_3|SAGE_3", 0}, {"intern_2|sAgE_11", 0},
    };
    for (const auto& [line, number] : cases)
        EXPECT_EQ(BrowserTweakNumber(line), number) << line;
}

// Without OnDoInternAction every non-tweak line answers false; once it is set, the handler gets
// the whole line as written and the report flag, and Local State is never touched.
TEST_F(InternActions, HostActionsGoToTheHandler) {
    for (const char* line : {"intern_9", "Intern|SAGE_11", "intern_1|sage_3"})
        EXPECT_FALSE(RunLine(engine, line)) << line; // no handler
    std::vector<std::pair<std::string, bool>> calls;
    engine.OnDoInternAction = [&](const std::string& name, bool report) {
        calls.emplace_back(name, report);
    };
    EXPECT_TRUE(RunLine(engine, "Intern|SAGE_11"));
    // The flag is read on each call: the first call saw false, this one passes true.
    engine.SetReport(true);
    EXPECT_TRUE(RunLine(engine, "intern_9"));
    EXPECT_EQ(calls, (std::vector<std::pair<std::string, bool>>{{"Intern|SAGE_11", false},
                                                                {"intern_9", true}}));
    EXPECT_EQ(test.content(localState), kLocalState);
}

// The stale copy is read-only beforehand, yet tweak 1 overwrites it; the file and the copy end
// with the same bytes, both read-only, and nothing is logged.
TEST_F(InternActions, HideClientIdOnceReadOnlyWithCopy) {
    test.put(copy, "old copy");
    ASSERT_TRUE(test.machine().files().setFileAttributes(copy, FILE_ATTRIBUTE_READONLY));
    EXPECT_TRUE(RunLine(engine, "intern_1"));
    EXPECT_EQ(test.content(localState), kHidden);
    EXPECT_EQ(test.content(copy), kHidden);
    EXPECT_TRUE(readOnly(localState));
    EXPECT_TRUE(readOnly(copy));
    EXPECT_EQ(executorLines(), Lines{});

    // The second run finds the identity hidden and writes nothing.
    ASSERT_TRUE(test.machine().files().setFileAttributes(copy, platform::FILE_ATTRIBUTE_NORMAL));
    test.put(copy, "untouched");
    EXPECT_TRUE(RunLine(engine, "intern_1"));
    EXPECT_EQ(test.content(localState), kHidden);
    EXPECT_EQ(test.content(copy), "untouched");

    // Restore: the members back, the file writable, the copy gone.
    EXPECT_TRUE(RunLine(engine, "intern_2"));
    // The members get their plain names back but stay at the end of the object, ongoing_logs stays
    // the string "[]" rather than an array, and the escaping of ü is kept.
    EXPECT_EQ(test.content(localState),
              R"({"browser":{"last_redirect_origin":""},"user_experience_metrics":{)"
              R"("low_entropy_source3":42,"reporting_enabled":true,"client_id":"abc-123",)"
              R"("client_id_timestamp":"1600000000","ongoing_logs":"[]"},"zeta":"gr\u00fcn"})");
    EXPECT_FALSE(readOnly(localState));
    EXPECT_FALSE(test.exists(copy));
    // Nothing hidden: restoring again answers true and changes nothing.
    const std::string restored = test.content(localState);
    EXPECT_TRUE(RunLine(engine, "intern_2"));
    EXPECT_EQ(test.content(localState), restored);
}

// A file with no user_experience_metrics gets the object appended, holding the three hidden
// members as empty strings, and is still made read-only.
TEST_F(InternActions, HideWithoutClientIdentityStillMarksTheFile) {
    test.put(localState, R"({"a":1})");
    EXPECT_TRUE(RunLine(engine, "intern_1"));
    EXPECT_EQ(test.content(localState),
              R"({"a":1,"user_experience_metrics":{"client_id_":"","client_id_timestamp_":"",)"
              R"("ongoing_logs_":""}})");
    EXPECT_TRUE(readOnly(localState));
}

// One tweak: the line to run, whether it edits Preferences or Local State, the exact bytes after a
// real run, and the single line a simulation logs.
struct TweakCase {
    const char* line;
    bool onPreferences;
    const char* after;
    const char* reportLine;
};

// Tweaks 3 to 6 append a new object with the value as the string "false" or "true"; "Search" is a
// separate member from the existing "search", whose true stays as it was. Tweaks 7 and 8 replace
// reporting_enabled in place.
TEST_F(InternActions, SettingTweaks) {
    const TweakCase cases[] = {
        {"intern_3", true,
         R"({"search":{"suggest_enabled":true},"profile":{"name":"\u00c4"},)"
         R"("Search":{"suggest_enabled":"false"}})",
         "Schreibe geänderte Suchvorschlag Daten"},
        {"intern_4", true,
         R"({"search":{"suggest_enabled":true},"profile":{"name":"\u00c4"},)"
         R"("Search":{"suggest_enabled":"true"}})",
         "Schreibe geänderte Suchvorschlag Daten"},
        {"intern_5", true,
         R"({"search":{"suggest_enabled":true},"profile":{"name":"\u00c4"},)"
         R"("alternate_error_pages":{"enabled":"false"}})",
         "Schreibe geänderte Fehlerseiten Daten"},
        {"intern_6", true,
         R"({"search":{"suggest_enabled":true},"profile":{"name":"\u00c4"},)"
         R"("alternate_error_pages":{"enabled":"true"}})",
         "Schreibe geänderte Fehlerseiten Daten"},
        {"intern_7", false,
         R"({"browser":{"last_redirect_origin":""},"user_experience_metrics":{"client_id":)"
         R"("abc-123","client_id_timestamp":"1600000000","low_entropy_source3":42,)"
         R"("ongoing_logs":[],"reporting_enabled":"false"},"zeta":"gr\u00fcn"})",
         "Schreibe geänderte Nutzungsstatistik Daten"},
        {"intern_8", false,
         R"({"browser":{"last_redirect_origin":""},"user_experience_metrics":{"client_id":)"
         R"("abc-123","client_id_timestamp":"1600000000","low_entropy_source3":42,)"
         R"("ongoing_logs":[],"reporting_enabled":"true"},"zeta":"gr\u00fcn"})",
         "Schreibe geänderte Nutzungsstatistik Daten"},
    };
    // Both files are reset each round so every case starts from the fixture bytes.
    for (const TweakCase& c : cases) {
        const std::string& file = c.onPreferences ? preferences : localState;
        test.put(localState, kLocalState);
        test.put(preferences, kPreferences);
        const std::string before = test.content(file);

        // A simulation says what it would write and writes nothing.
        engine.SetReport(true);
        log.lines.clear();
        EXPECT_TRUE(RunLine(engine, c.line)) << c.line;
        EXPECT_EQ(executorLines(), Lines{c.reportLine}) << c.line;
        EXPECT_EQ(test.content(file), before) << c.line;
        EXPECT_FALSE(test.exists(copy)) << c.line;

        // A real run writes the file; Local State tweaks also leave a copy equal to it, which is
        // deleted so the next case's simulation can check that no copy exists.
        engine.SetReport(false);
        EXPECT_TRUE(RunLine(engine, c.line)) << c.line;
        EXPECT_EQ(test.content(file), c.after) << c.line;
        EXPECT_EQ(test.exists(copy), !c.onPreferences) << c.line;
        if (!c.onPreferences) {
            EXPECT_EQ(test.content(copy), c.after) << c.line;
            test.machine().files().deleteFile(copy);
        }
    }
}

// Tweak 7 on a read-only Local State keeps the file read-only and makes the copy read-only too;
// after tweak 2 clears it, tweak 8 leaves both writable, and the copy always equals the file.
TEST_F(InternActions, ReportingTweakKeepsReadOnlyAsFound) {
    ASSERT_TRUE(test.machine().files().setFileAttributes(localState, FILE_ATTRIBUTE_READONLY));
    EXPECT_TRUE(RunLine(engine, "intern_7"));
    EXPECT_TRUE(readOnly(localState));
    EXPECT_TRUE(readOnly(copy));
    EXPECT_TRUE(RunLine(engine, "intern_1"));
    EXPECT_TRUE(RunLine(engine, "intern_2")); // writable afterwards
    EXPECT_TRUE(RunLine(engine, "intern_8"));
    EXPECT_FALSE(readOnly(localState));
    EXPECT_FALSE(readOnly(copy));
    EXPECT_EQ(test.content(copy), test.content(localState));
}

TEST_F(InternActions, MissingBrokenProtectedAndRefused) {
    // Read-only Preferences: the save is refused, false without a message.
    ASSERT_TRUE(test.machine().files().setFileAttributes(preferences, FILE_ATTRIBUTE_READONLY));
    // The read-only attribute stops the write, and Preferences keeps its fixture bytes.
    EXPECT_FALSE(RunLine(engine, "intern_3"));
    EXPECT_EQ(test.content(preferences), kPreferences);
    ASSERT_TRUE(
        test.machine().files().setFileAttributes(preferences, platform::FILE_ATTRIBUTE_NORMAL));

    // Not JSON (trailing text counts): false without a message.
    for (const char* broken : {R"({"a":1} x)", "", "{'a':1}"}) {
        // Trailing text after a valid object, an empty file and single quotes all fail the parse;
        // the file is left with its broken bytes.
        test.put(localState, broken);
        log.lines.clear();
        EXPECT_FALSE(RunLine(engine, "intern_1")) << broken;
        EXPECT_EQ(executorLines(), Lines{}) << broken;
        EXPECT_EQ(test.content(localState), broken);
    }

    // Tweak 1 whose save fails names Local State.
    test.put(localState, kLocalState);
    // A folder at the copy's path makes the save fail; the message names Local State, not the
    // copy, and the file keeps its bytes.
    ASSERT_TRUE(test.machine().files().createDirectory(copy));
    log.lines.clear();
    EXPECT_FALSE(RunLine(engine, "intern_1"));
    EXPECT_EQ(executorLines(), Lines{"Aktion INI: Client_ID " + localState});
    EXPECT_EQ(test.content(localState), kLocalState);
    ASSERT_TRUE(test.machine().files().removeDirectory(copy));

    // Protected: left alone, in a simulation too.
    for (bool report : {true, false}) {
        engine.SetReport(report);
        log.lines.clear();
        // The extra "path|" item protects the whole browser folder; the run still answers true and
        // the refusal is the line just before the last.
        EXPECT_TRUE(RunLine(engine, "intern_1", {"path|" + base}));
        EXPECT_EQ(test.content(localState), kLocalState);
        EXPECT_EQ(log.lines[log.lines.size() - 2], "Aktion INI: geschützt > " + localState);
    }
    engine.SetReport(false);

    // Missing file, missing folder.
    ASSERT_TRUE(test.machine().files().deleteFile(localState));
    // A missing Local State makes the Local State tweak fail while a Preferences tweak still
    // succeeds; once Preferences is gone too, neither file is created anew.
    EXPECT_FALSE(RunLine(engine, "intern_7"));
    EXPECT_TRUE(RunLine(engine, "intern_6")); // Preferences is still there
    ASSERT_TRUE(test.machine().files().deleteFile(preferences));
    EXPECT_FALSE(RunLine(engine, "intern_4"));
    EXPECT_FALSE(test.exists(localState));
    EXPECT_FALSE(test.exists(preferences));
}

// A Local State tweak whose save fails (a folder where the copy goes) leaves the file as it
// found it: content, and the read-only attribute it had.
TEST_F(InternActions, FailedLocalStateTweaksKeepTheFileReadOnly) {
    // The folder stays in place for all six rounds, so every run fails at the save.
    ASSERT_TRUE(test.machine().files().createDirectory(copy));
    for (const char* line : {"intern_1", "intern_7", "intern_8"}) {
        for (const bool wasReadOnly : {true, false}) {
            SCOPED_TRACE(std::string(line) + (wasReadOnly ? " read-only" : " writable"));
            ASSERT_TRUE(test.machine().files().setFileAttributes(
                localState,
                wasReadOnly ? FILE_ATTRIBUTE_READONLY : platform::FILE_ATTRIBUTE_NORMAL));
            EXPECT_FALSE(RunLine(engine, line));
            EXPECT_EQ(readOnly(localState), wasReadOnly);
            EXPECT_EQ(test.content(localState), kLocalState);
        }
    }
}

// A FIFO in place of a browser file would wait for a writer: the tweak answers false at once.
TEST_F(InternActions, FifoInPlaceOfAFileIsRefusedAtOnce) {
    // Each browser file is swapped for a FIFO at its host path: the folder part is mapped with
    // test.host and the file name appended after "/".
    for (const std::string& file : {localState, preferences}) {
        ASSERT_TRUE(test.machine().files().deleteFile(file));
        const std::size_t slash = file.rfind('\\');
        const std::string host = test.host(file.substr(0, slash)) + "/" + file.substr(slash + 1);
        ASSERT_EQ(mkfifo(host.c_str(), 0644), 0);
    }
    // Both tweaks must return; a run that waited on the FIFO would hang the test instead of
    // failing it.
    EXPECT_FALSE(RunLine(engine, "intern_7"));
    EXPECT_FALSE(RunLine(engine, "intern_3"));
}

// Members a tweak does not touch are written back in their own text, numbers included; a moved
// number becomes its text as read.
TEST_F(InternActions, UntouchedNumbersKeepTheirText) {
    // A integer too large for 64 bits, an exponent with a capital E, trailing zeros and a negative
    // zero all come back byte for byte after tweak 3.
    test.put(preferences, R"({"big":123456789012345678901234567890,"e":1E5,"list":[1.50,-0.0e0,)"
                          R"(2.5,7],"x":{"y":-12}})");
    EXPECT_TRUE(RunLine(engine, "intern_3"));
    EXPECT_EQ(test.content(preferences),
              R"({"big":123456789012345678901234567890,"e":1E5,"list":[1.50,-0.0e0,2.5,7],)"
              R"("x":{"y":-12},"Search":{"suggest_enabled":"false"}})");

    // client_id_timestamp is moved, so its number 16E8 comes back as the string "16E8"; n stays a
    // number and now comes first, because the hidden members are appended after it.
    test.put(localState, R"({"user_experience_metrics":{"client_id_timestamp":16E8,"n":1e-7}})");
    EXPECT_TRUE(RunLine(engine, "intern_1"));
    EXPECT_EQ(test.content(localState),
              R"({"user_experience_metrics":{"n":1e-7,"client_id_":"","client_id_timestamp_":)"
              R"("16E8","ongoing_logs_":""}})");
}

// Nesting is bounded while parsing: a deeper file answers false and stays as it was, in a
// simulation as in a real run.
TEST_F(InternActions, DeeplyNestedFilesAreRefused) {
    // nested(depth) gives depth objects one inside the other; nested(2) is {"a":{}} and nested(1)
    // is {}.
    const auto nested = [](std::size_t depth) {
        std::string text;
        for (std::size_t i = 1; i < depth; ++i)
            text += R"({"a":)";
        text += "{}";
        return text + std::string(depth - 1, '}');
    };
    // Depth 200 is accepted and 201 refused; 100000 checks a very deep file the same way.
    const std::pair<std::size_t, bool> cases[] = {{200, true}, {201, false}, {100000, false}};
    for (const auto& [depth, accepted] : cases) {
        for (const bool report : {true, false}) {
            SCOPED_TRACE(std::to_string(depth) + (report ? " simulated" : " real"));
            const std::string deep = nested(depth);
            test.put(localState, deep);
            test.put(preferences, deep);
            engine.SetReport(report);
            EXPECT_EQ(RunLine(engine, "intern_7"), accepted);
            EXPECT_EQ(RunLine(engine, "intern_4"), accepted);
            // An accepted real run rewrites both files, so content is compared only when refused
            // or simulated.
            if (!accepted || report) {
                EXPECT_EQ(test.content(localState), deep);
                EXPECT_EQ(test.content(preferences), deep);
            }
        }
    }
    engine.SetReport(false);
}

// The clean-up program knows no protected items: a special function whose categories would
// remove one is refused before the program starts, in a simulation as in a real run.
TEST_F(InternActions, SpecialFunctionRefusedWhenItsFoldersHoldAProtectedFile) {
    // thumbnails lies inside microsoft, so protecting either the file or the folder above it
    // covers the same file.
    const std::string thumbnails = test.machine().expandEnvironmentStrings(
        "%LOCALAPPDATA%\\Microsoft\\Windows\\Explorer\\thumbcache_96.db");
    const std::string microsoft =
        test.machine().expandEnvironmentStrings("%LOCALAPPDATA%\\Microsoft");
    test.put(thumbnails, "t");
    int calls = 0;
    // Counts every line that reaches the host handler; a refused line must never get there.
    engine.OnDoInternAction = [&](const std::string&, bool) { ++calls; };
    const std::string refusal =
        "Aktion Intern: error protected item in the clean-up folders " + thumbnails;
    // SAGE_11 and SAGE_16 are refused in both modes, whether the file itself or a folder above it
    // is protected.
    for (const bool report : {true, false}) {
        engine.SetReport(report);
        for (const char* line : {"intern|SAGE_11", "intern|SAGE_16"}) {
            SCOPED_TRACE(std::string(line) + (report ? " (simulated)" : " (real)"));
            log.lines.clear();
            EXPECT_FALSE(RunLine(engine, line, {"file|" + thumbnails}));
            EXPECT_NE(std::find(log.lines.begin(), log.lines.end(), refusal), log.lines.end());
            // A protected folder above the category's folder holds the same file.
            EXPECT_FALSE(RunLine(engine, line, {"path|" + microsoft}));
        }
        // Another category, and protected items outside the folders, leave the function alone.
        EXPECT_TRUE(RunLine(engine, "intern|SAGE_3", {"file|" + thumbnails}));
        // A protected file inside the Microsoft folder but outside the clean-up folders does not
        // block SAGE_11.
        EXPECT_TRUE(RunLine(engine, "intern|SAGE_11", {"file|" + microsoft + "\\keep.txt"}));
    }
    // Two modes, each with two lines that reach the handler: SAGE_3 and the second SAGE_11; the
    // refused lines add nothing.
    EXPECT_EQ(calls, 4);
    EXPECT_EQ(test.content(thumbnails), "t");
}

} // namespace
