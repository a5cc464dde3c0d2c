// Each check of the linter on a small plug-in: the faulty fixture gives the check's finding at
// its line and column, the clean counterpart gives no finding at all.
#include "authoring/PluginLinter.h"
#include "common/CodePage.h"
#include "engine/UMagicCleaner.h"
#include "tests/authoring/support/PluginBytes.h"
#include "tests/support/TestMachine.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace {

using authoring::LintMessages;
using authoring::Severity;

// A clean plug-in head (lines 1 to 4); the body starts on line 5.
std::string P(const std::string& body) {
    return "[1]\nName=Test\nUID=\nID={6F9619FF-8B86-D011-B42D-00C04FC964FF}\n" + body + "\n";
}

// Every fixture goes through this wrapper except the encoding cases, which put their own bytes
// before, between or instead of its output, so those bytes are not passed through it.
std::string Bytes(const std::string& text) {
    return lint_testing::PluginBytes(text);
}

// One check's expectations: the finding with this id in the faulty bytes must sit at this 1-based
// line and column with this severity, and the clean bytes must give no finding of any id.
struct CheckCase {
    const char* id;
    Severity severity;
    int line;
    int column;
    std::string faulty; // file bytes
    std::string clean;
};

// One "line:column id message" line per finding, printed on a failed expectation so every
// finding's position and id can be seen, not only the one checked.
std::string Describe(const LintMessages& messages) {
    std::string text;
    for (const auto& m : messages)
        text += std::to_string(m.line) + ":" + std::to_string(m.column) + " " + m.id + " " +
                m.message + "\n";
    return text;
}

// Built on the first call and shared by the fixture test and the known-id test.
const std::vector<CheckCase>& Cases() {
    // Columns count from 1: a value after "Action1=" starts at 9, its second field after
    // "Action1=file|" at 14, and its third after "Action1=file|delete|" at 21.
    // "Action1=reg|delkey|HKCU|Software\X|Y" has 35 characters before "Y", so the surplus field is
    // at 36. Findings about a whole line or key, such as duplicates, gaps and unknown keys, report
    // column 1.
    static const std::vector<CheckCase> cases = {
        // Structure
        {"outside-section", Severity::Error, 1, 1, Bytes("Name=x\n" + P("")), Bytes(P(""))},
        {"header-blanks", Severity::Error, 1, 1,
         Bytes("[1] \nName=Test\nUID=\nID={6F9619FF-8B86-D011-B42D-00C04FC964FF}\n"), Bytes(P(""))},
        {"line-without-equals", Severity::Warning, 5, 1,
         Bytes(P("Action1 file|delete|C:\\x\\*.t|-")),
         Bytes(P("Action1=file|delete|C:\\x\\*.t|-"))},
        {"duplicate-section", Severity::Error, 5, 1,
         Bytes(P("[1]\nName=B\nUID=\nID={7F9619FF-8B86-D011-B42D-00C04FC964FF}")),
         Bytes(P("[2]\nName=B\nUID=\nID={7F9619FF-8B86-D011-B42D-00C04FC964FF}"))},
        {"duplicate-key", Severity::Error, 6, 1,
         Bytes(P("Action1=file|delete|C:\\a\\*.t|-\nAction1=file|delete|C:\\b\\*.t|-")),
         Bytes(P("Action1=file|delete|C:\\a\\*.t|-\nAction2=file|delete|C:\\b\\*.t|-"))},
        {"duplicate-key-identical", Severity::Warning, 6, 1,
         Bytes(P("Action1=file|delete|C:\\a\\*.t|-\naction1=file|delete|C:\\a\\*.t|-")),
         Bytes(P("Action1=file|delete|C:\\a\\*.t|-"))},
        {"unknown-key", Severity::Error, 5, 1, Bytes(P("Acton1=file|delete|C:\\x\\*.t|-")),
         Bytes(P("Action1=file|delete|C:\\x\\*.t|-"))},
        {"key-leading-zero", Severity::Error, 5, 1, Bytes(P("Action01=file|delete|C:\\x\\*.t|-")),
         Bytes(P("Action1=file|delete|C:\\x\\*.t|-"))},
        {"key-blanks", Severity::Error, 5, 1, Bytes(P("  Action1=file|delete|C:\\x\\*.t|-")),
         Bytes(P("Action1=file|delete|C:\\x\\*.t|-"))},
        {"family-gap", Severity::Error, 6, 1,
         Bytes(P("Action1=file|delete|C:\\a\\*.t|-\nAction3=file|delete|C:\\b\\*.t|-")),
         Bytes(P("Action1=file|delete|C:\\a\\*.t|-\nAction2=file|delete|C:\\b\\*.t|-"))},
        {"family-start", Severity::Error, 5, 1, Bytes(P("Protect2=file|C:\\x\\a.txt")),
         Bytes(P("Protect1=file|C:\\x\\a.txt"))},
        {"encoding-utf8", Severity::Error, 2, 7,
         "[1]\r\nName=T\xC3\xA4st\r\nUID=\r\nID={6F9619FF-8B86-D011-B42D-00C04FC964FF}\r\n",
         Bytes("[1]\nName=Täst\nUID=\nID={6F9619FF-8B86-D011-B42D-00C04FC964FF}\n")},
        {"encoding-utf8-bom", Severity::Error, 1, 1, "\xEF\xBB\xBF" + Bytes(P("")), Bytes(P(""))},
        // 0x81 has no character in code page 1252: the engine reads the control character U+0081.
        {"encoding-undefined-byte", Severity::Error, 2, 7,
         Bytes("[1]\nName=T") + "\x81" +
             Bytes("st\nUID=\nID={6F9619FF-8B86-D011-B42D-00C04FC964FF}\n"),
         Bytes("[1]\nName=Täst\nUID=\nID={6F9619FF-8B86-D011-B42D-00C04FC964FF}\n")},
        {"unread-key", Severity::Warning, 5, 1, Bytes(P("Kommentar=alt")), Bytes(P("Author=Ich"))},
        // Action lines
        {"action-empty", Severity::Error, 5, 9, Bytes(P("Action1=")), Bytes(P("Action1=wait|0"))},
        {"action-unknown-type", Severity::Error, 5, 9, Bytes(P("Action1=fiel|delete|C:\\x\\*.t|-")),
         Bytes(P("Action1=file|delete|C:\\x\\*.t|-"))},
        {"action-unknown-subtype", Severity::Error, 5, 14,
         Bytes(P("Action1=file|del|C:\\x\\*.t|-")), Bytes(P("Action1=file|delete|C:\\x\\*.t|-"))},
        {"action-too-few-fields", Severity::Error, 5, 9, Bytes(P("Action1=file|delete|C:\\x\\*.t")),
         Bytes(P("Action1=file|delete|C:\\x\\*.t|-"))},
        {"action-too-many-fields", Severity::Warning, 5, 36,
         Bytes(P("Action1=reg|delkey|HKCU|Software\\X|Y")),
         Bytes(P("Action1=reg|delkey|HKCU|Software\\X"))},
        {"file-spec-no-name", Severity::Error, 5, 21, Bytes(P("Action1=file|delete|C:\\x\\|++")),
         Bytes(P("Action1=file|delete|C:\\x\\*|++"))},
        {"file-mask-in-next-field", Severity::Error, 5, 27,
         Bytes(P("Action1=file|delete|C:\\x\\|*.tmp")),
         Bytes(P("Action1=file|delete|C:\\x\\*.tmp|-"))},
        {"file-plusplus", Severity::Warning, 5, 30, Bytes(P("Action1=file|delete|C:\\x\\*.t|+")),
         Bytes(P("Action1=file|delete|C:\\x\\*.t|++"))},
        {"path-option", Severity::Warning, 5, 30, Bytes(P("Action1=path|deletepath|C:\\x|INCLUDE")),
         Bytes(P("Action1=path|deletepath|C:\\x|INCLUDEPATH"))},
        {"reg-unknown-root", Severity::Error, 5, 20, Bytes(P("Action1=reg|delkey|HKU|Software\\X")),
         Bytes(P("Action1=reg|delkey|HKCU|Software\\X"))},
        {"value-kind", Severity::Error, 5, 38, Bytes(P("Action1=reg|setvalue|HKCU|Software|V|x|1")),
         Bytes(P("Action1=reg|setvalue|HKCU|Software|V|b|1"))},
        {"value-not-bool", Severity::Error, 5, 40,
         Bytes(P("Action1=reg|setvalue|HKCU|Software|V|b|2")),
         Bytes(P("Action1=reg|setvalue|HKCU|Software|V|b|0"))},
        {"value-not-number", Severity::Error, 5, 37,
         Bytes(P("Action1=ini|setvalue|C:\\a.ini|S|K|n|zwei")),
         Bytes(P("Action1=ini|setvalue|C:\\a.ini|S|K|n|2"))},
        {"recognition-kind", Severity::Error, 5, 19, Bytes(P("Action1=proc|kill|NAME|x.exe")),
         Bytes(P("Action1=proc|kill|FILENAME|x.exe"))},
        {"hash-format", Severity::Error, 5, 24, Bytes(P("Action1=proc|kill|HASH|abc")),
         Bytes(P("Action1=proc|kill|HASH|" + std::string(80, 'a')))},
        {"wait-number", Severity::Error, 5, 14, Bytes(P("Action1=wait|x")),
         Bytes(P("Action1=wait|3"))},
        {"intern-number", Severity::Error, 5, 9, Bytes(P("Action1=intern_x")),
         Bytes(P("Action1=intern_1"))},
        {"sage-number", Severity::Error, 5, 9, Bytes(P("Action1=intern_9|SAGE_17")),
         Bytes(P("Action1=intern_9|SAGE_16"))},
        {"com-no-extension", Severity::Error, 5, 22, Bytes(P("Action1=com|register|C:\\x\\server")),
         Bytes(P("Action1=com|register|C:\\x\\server.dll"))},
        {"action-ras", Severity::Warning, 5, 9, Bytes(P("Action1=ras")), Bytes(P(""))},
        // A mask behind a bare variable or a name: the executor searches a file of that name.
        {"file-mask-in-next-field", Severity::Error, 5, 28,
         Bytes(P("Action1=file|delete|%TEMP%|*.tmp")),
         Bytes(P("Action1=file|delete|%TEMP%\\*.tmp|-"))},
        {"file-mask-in-next-field", Severity::Error, 5, 33,
         Bytes(P("Action1=file|delete|%TEMP%\\demo|*.tmp")),
         Bytes(P("Action1=file|delete|%TEMP%\\demo\\*.tmp|-"))},
        {"file-mask-star-dot-star", Severity::Warning, 5, 46,
         Bytes(P("Action1=file|delete|%APPDATA%\\Vendor\\Cookies\\*.*|-")),
         Bytes(P("Action1=file|delete|%APPDATA%\\Vendor\\Cookies\\*|-"))},
        {"file-rename-wildcards", Severity::Error, 5, 21,
         Bytes(P("Action1=file|rename|C:\\x\\*.log|a.log")),
         Bytes(P("Action1=file|rename|C:\\x\\b.log|a.log"))},
        {"reg-key-root-only", Severity::Error, 5, 25, Bytes(P("Action1=reg|delkey|HKCU|\\")),
         Bytes(P("Action1=reg|delkey|HKCU|Software\\X"))},
        {"path-includepath-ignored", Severity::Warning, 5, 42,
         Bytes(P("Action1=path|deletepath|C:\\x|INCLUDEPATH|x")),
         Bytes(P("Action1=path|deletepath|C:\\x|INCLUDEPATH"))},
        {"duplicate-line", Severity::Warning, 6, 1,
         Bytes(P("Action1=file|delete|C:\\a\\*.t|-\nAction2=FILE|Delete| C:\\A\\*.t |-")),
         Bytes(P("Action1=file|delete|C:\\a\\*.t|-\nAction2=file|delete|C:\\b\\*.t|-"))},
        {"safety-sage-protected", Severity::Warning, 5, 9,
         Bytes(P("Action1=intern_9|SAGE_11\nProtect1=file|%LOCALAPPDATA%\\Microsoft\\Windows\\"
                 "Explorer\\iconcache.db")),
         Bytes(P("Action1=intern_9|SAGE_11"))},
        // Indicators
        {"indicator-unknown-os", Severity::Error, 5, 12, Bytes(P("Indicator1=OSW11")),
         Bytes(P("Indicator1=OSW10"))},
        {"indicator-unknown-root", Severity::Error, 5, 12, Bytes(P("Indicator1=HKU|Software")),
         Bytes(P("Indicator1=HKUS|Software"))},
        {"indicator-registry-pieces", Severity::Error, 5, 30,
         Bytes(P("Indicator1=HKCU|Software\\X|V|s")),
         Bytes(P("Indicator1=HKCU|Software\\X|V|s|a"))},
        {"indicator-not-bool", Severity::Error, 5, 32,
         Bytes(P("Indicator1=HKCU|Software\\X|V|b|2")),
         Bytes(P("Indicator1=HKCU|Software\\X|V|b|1"))},
        {"indicator-value-kind", Severity::Error, 5, 30,
         Bytes(P("Indicator1=HKCU|Software\\X|V|x|1")),
         Bytes(P("Indicator1=HKCU|Software\\X|V|n|1"))},
        {"indicator-not-number", Severity::Error, 5, 32,
         Bytes(P("Indicator1=HKCU|Software\\X|V|n|eins")),
         Bytes(P("Indicator1=HKCU|Software\\X|V|n|1"))},
        {"indicator-path-bar", Severity::Error, 5, 16, Bytes(P("Indicator1=C:\\x|y")),
         Bytes(P("Indicator1=C:\\x"))},
        {"indicator-empty", Severity::Error, 5, 12, Bytes(P("Indicator1=")),
         Bytes(P("Indicator1=OSW10"))},
        {"indicator-empty-alternative", Severity::Error, 5, 21,
         Bytes(P("Indicator1=OSW10+or++or+OSW7")), Bytes(P("Indicator1=OSW10+or+OSW7"))},
        // Variables
        {"var-unknown", Severity::Error, 5, 21, Bytes(P("Action1=file|delete|%APDATA%\\x\\*.t|-")),
         Bytes(P("Action1=file|delete|%APPDATA%\\x\\*.t|-"))},
        {"var-environment", Severity::Warning, 5, 21,
         Bytes(P("Action1=file|delete|%USERPROFILE%\\x\\*.t|-")),
         Bytes(P("Action1=file|delete|%PROFILE%\\x\\*.t|-"))},
        {"var-number", Severity::Error, 5, 21, Bytes(P("Action1=file|delete|%2%\\*.t|-")),
         Bytes(P("Var1=%APPDATA%\\x\nVar2=%1%\\y\nAction1=file|delete|%2%\\*.t|-"))},
        {"var-empty", Severity::Error, 5, 6, Bytes(P("Var1=")), Bytes(P("Var1=%TEMP%\\x"))},
        {"var-source", Severity::Error, 5, 6, Bytes(P("Var1=Software|Key|Value")),
         Bytes(P("Var1=HKCU|Software|Value"))},
        {"var-pieces", Severity::Warning, 5, 6, Bytes(P("Var1=HKCU|Software")),
         Bytes(P("Var1=HKCU|Software|Value"))},
        // Protected items
        {"protect-field-count", Severity::Error, 5, 10, Bytes(P("Protect1=path")),
         Bytes(P("Protect1=path|C:\\x"))},
        {"protect-kind", Severity::Error, 5, 10, Bytes(P("Protect1=folder|C:\\x")),
         Bytes(P("Protect1=path|C:\\x"))},
        {"protect-no-masks", Severity::Error, 5, 20, Bytes(P("Protect1=path|C:\\x| ")),
         Bytes(P("Protect1=path|C:\\x|*.log"))},
        {"protect-regex", Severity::Error, 6, 16, Bytes(P("PatternMatching=1\nProtect1=c:\\\\x(")),
         Bytes(P("PatternMatching=1\nProtect1=c:\\\\x\\("))},
        {"protect-file-without-extension", Severity::Warning, 5, 25,
         Bytes(P("Protect1=file|C:\\Vendor\\index")), Bytes(P("Protect1=file|C:\\Vendor|index"))},
        {"protect-star-dot-star", Severity::Warning, 5, 20, Bytes(P("Protect1=path|C:\\x|*.*")),
         Bytes(P("Protect1=path|C:\\x|*"))},
        // Host differences
        {"host-protect-short-root", Severity::Warning, 5, 14,
         Bytes(P("Protect1=reg|HKCU\\Software\\X")),
         Bytes(P("Protect1=reg|HKEY_CURRENT_USER\\Software\\X"))},
        {"host-protect-slash", Severity::Warning, 5, 17, Bytes(P("Protect1=file|C:/x/a.txt")),
         Bytes(P("Protect1=file|C:\\x\\a.txt"))},
        {"host-protect-case", Severity::Warning, 6, 14,
         Bytes(P("PatternMatching=1\nProtect1=c:\\\\Vendor")),
         Bytes(P("PatternMatching=1\nProtect1=c:\\\\vendor\\D"))},
        {"host-protect-case", Severity::Warning, 6, 10,
         Bytes(P("PatternMatching=1\nProtect1=%appdata%\\\\x")),
         Bytes(P("PatternMatching=1\nProtect1=(?i)%APPDATA%\\\\x"))},
        {"host-protect-question", Severity::Warning, 5, 20, Bytes(P("Protect1=file|C:\\x|?bc.txt")),
         Bytes(P("Protect1=file|C:\\x|*bc.txt"))},
        {"host-protect-regex-chars", Severity::Warning, 5, 21,
         Bytes(P("Protect1=file|C:\\x\\a+b.txt")), Bytes(P("Protect1=file|C:\\x\\ab.txt"))},
        {"host-protect-variable-backslashes", Severity::Warning, 5, 15,
         Bytes(P("Protect1=path|%APPDATA%\\X")), Bytes(P("Protect1=path|C:\\X"))},
        {"host-tweak-simulation", Severity::Warning, 5, 9, Bytes(P("Action1=intern_3")),
         Bytes(P("Action1=intern_1"))},
        // Safety
        {"safety-broad-folder", Severity::Warning, 5, 25,
         Bytes(P("Action1=path|deletepath|%WINDIR%")),
         Bytes(P("Action1=path|deletepath|%WINDIR%\\Vendor"))},
        {"safety-variable-folder", Severity::Warning, 5, 25,
         Bytes(P("Action1=path|deletepath|%APPDATA%")),
         Bytes(P("Action1=path|deletepath|%APPDATA%\\Vendor"))},
        {"safety-wildcard-recursive", Severity::Warning, 5, 21,
         Bytes(P("Action1=file|delete|%TEMP%\\*|++")),
         Bytes(P("Action1=file|delete|%TEMP%\\Vendor\\*|++"))},
        // Metadata
        {"meta-name-missing", Severity::Warning, 1, 1,
         Bytes("[1]\nUID=\nID={6F9619FF-8B86-D011-B42D-00C04FC964FF}\n"), Bytes(P(""))},
        {"meta-id-missing", Severity::Warning, 3, 1, Bytes("[1]\nName=Test\nUID=\n"), Bytes(P(""))},
        {"meta-id-not-guid", Severity::Error, 4, 4, Bytes("[1]\nName=Test\nUID=\nID=abc\n"),
         Bytes(P(""))},
        {"meta-parent", Severity::Warning, 5, 8, Bytes(P("Parent=12345")),
         Bytes(P("Parent=70000"))},
        {"meta-katalog", Severity::Warning, 5, 9, Bytes(P("Katalog=1")), Bytes(P("Katalog=true"))},
        {"meta-autoactivate", Severity::Warning, 5, 14, Bytes(P("AutoActivate=ja")),
         Bytes(P("AutoActivate=1"))},
        {"meta-bool", Severity::Warning, 5, 15, Bytes(P("AdminRequired=ja")),
         Bytes(P("AdminRequired=1"))},
        {"meta-admin-required", Severity::Warning, 5, 9,
         Bytes(P("Action1=reg|delkey|HKLM|Software\\X")),
         Bytes(P("AdminRequired=1\nAction1=reg|delkey|HKLM|Software\\X"))},
    };
    return cases;
}

// Every finding with the case's id is checked, so a second one at another place fails too, and
// found demands at least one. The clean fixture must give an empty list under the same options, so
// it must trip no other rule either.
void ExpectFindingAndNoneInTheCleanCounterpart(const CheckCase& c,
                                               const authoring::LintOptions& options = {}) {
    SCOPED_TRACE(c.id);
    const LintMessages faulty = authoring::LintPluginBytes(c.faulty, "t.sig", options);
    bool found = false;
    for (const auto& m : faulty)
        if (m.id == c.id) {
            found = true;
            EXPECT_EQ(m.line, c.line) << Describe(faulty);
            EXPECT_EQ(m.column, c.column) << Describe(faulty);
            EXPECT_EQ(m.severity, c.severity);
            EXPECT_FALSE(m.message.empty());
        }
    EXPECT_TRUE(found) << Describe(faulty);
    const LintMessages clean = authoring::LintPluginBytes(c.clean, "t.sig", options);
    EXPECT_TRUE(clean.empty()) << Describe(clean);
}

TEST(LintChecks, EachFixtureGivesItsFindingAndItsCleanCounterpartNone) {
    authoring::LintOptions everyRule;
    // Enabling "*" turns on rules the default selection leaves off, such as host-tweak-simulation,
    // so every fixture's rule can fire.
    everyRule.rules.enable("*");
    for (const CheckCase& c : Cases())
        ExpectFindingAndNoneInTheCleanCounterpart(c, everyRule);
}

// Variables resolved on a fresh Windows 10 machine as the engine resolves them: it has no
// recycle-bin folder, no Windows Mail folder and no Opera profile.
TEST(LintChecks, EachMachineFixtureGivesItsFindingAndItsCleanCounterpartNone) {
    // A fresh test machine with an engine on it; the options hand the linter that machine and the
    // engine's global variables, so variables resolve as on that machine.
    test_support::TestMachine box;
    TMagicCleaner engine{box.machine()};
    const authoring::LintOptions options{&box.machine(), &engine.GlobalVars(), 2, {}};
    // The shared clean counterpart of the first three cases; the unresolved case brings its own,
    // since its finding sits on the Var line.
    const std::string clean = Bytes(P("Action1=file|delete|%APPDATA%\\x\\*.t|-"));
    // "Var1=" has five characters, so the unresolved case's registry source is at column 6, while
    // the other three flag the variable that opens the third field at column 21.
    const CheckCase cases[] = {
        {"var-machine-missing", Severity::Warning, 5, 21,
         Bytes(P("Action1=file|delete|%RECYCLEBINS%\\x\\*.t|-")), clean},
        {"var-machine-empty", Severity::Warning, 5, 21,
         Bytes(P("Action1=file|delete|%WINMAIL%\\x\\*.t|-")), clean},
        {"var-machine-placeholder", Severity::Warning, 5, 21,
         Bytes(P("Action1=file|delete|%OPERA6%\\x\\*.t|-")), clean},
        {"var-machine-unresolved", Severity::Warning, 5, 6,
         Bytes(P("Var1=HKCU|Software\\Nirgends|Pfad\nAction1=file|delete|%1%\\*.t|-")),
         Bytes(P("Var1=%APPDATA%\\Foo\nAction1=file|delete|%1%\\*.t|-"))},
    };
    for (const CheckCase& c : cases)
        ExpectFindingAndNoneInTheCleanCounterpart(c, options);
}

// The misspelt key gives exactly one finding, which carries section "1" and the key as written;
// its message names "Action1" in German quotation marks.
TEST(LintChecks, MessagesNameSectionKeyAndTheFix) {
    const LintMessages messages =
        authoring::LintPluginBytes(Bytes(P("Acton1=file|delete|C:\\x\\*.t|-")), "t.sig");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].section, "1");
    EXPECT_EQ(messages[0].key, "Acton1");
    EXPECT_NE(messages[0].message.find("„Action1“"), std::string::npos);
}

// With Action2 missing, Action3 and Action4 each get a finding of their own, and the message on
// the later key still names Action2 as missing.
TEST(LintChecks, FamilyGapNamesEveryIgnoredKey) {
    const LintMessages messages = authoring::LintPluginBytes(
        Bytes(P("Action1=wait|1\nAction3=wait|1\nAction4=wait|1")), "t.sig");
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].key, "Action3");
    EXPECT_EQ(messages[1].key, "Action4");
    EXPECT_NE(messages[1].message.find("„Action2“ fehlt"), std::string::npos);
}

// In the file text the expression reads c:\\x( with a parenthesis never closed; the finding must
// carry PCRE's own wording for that.
TEST(LintChecks, PcreMessageAndOffsetOfAnInvalidExpression) {
    const LintMessages messages =
        authoring::LintPluginBytes(Bytes(P("PatternMatching=1\nProtect1=c:\\\\x(")), "t.sig");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].message.find("missing closing parenthesis"), std::string::npos)
        << messages[0].message;
}

TEST(LintChecks, SameIdInTwoFilesOfOneRun) {
    authoring::LintRun run;
    run.addBytes(Bytes(P("")), "a.sig");
    run.addBytes(Bytes(P("")), "b.sig");
    const LintMessages messages = run.finish();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].id, "meta-id-duplicate");
    EXPECT_EQ(messages[0].file, "b.sig");
    EXPECT_EQ(messages[0].line, 4);
    EXPECT_NE(messages[0].message.find("a.sig:4"), std::string::npos);
}

// LintPluginText checks editor text rather than file bytes. "Action1=file|delete|C:\" has 23
// characters, so the character the code page lacks is reported at column 24.
TEST(LintChecks, EditorBufferWithACharacterTheCodePageLacks) {
    const LintMessages messages =
        authoring::LintPluginText(P("Action1=file|delete|C:\\Ω\\*.t|-"), "buffer");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].id, "encoding-not-in-codepage");
    EXPECT_EQ(messages[0].column, 24);
}

// Advice names the same root and the version the engine holds, never a look-alike that
// would point the line elsewhere; where near names of different meaning tie, there is none.
TEST(LintChecks, SuggestionsKeepTheMeaningOfWhatWasWritten) {
    // One body line, the id it must give, and two texts: the message must contain named and must
    // not contain notNamed.
    struct Advice {
        std::string line;
        std::string id;
        std::string named;    // the message names this
        std::string notNamed; // and never this
    };
    // HKU is no root the engine holds, so the advice is HKUS, which keeps a user hive, never HKCU;
    // OSW11 gets OSW10, not OSW81. HKLU is near roots of different meaning, so its message has the
    // known-roots wording and not the guessing one. HKEY_LOCAL_MACHIN gets its full name, and an
    // empty file name gets the folder with "*", not "*.*".
    const Advice cases[] = {
        {"Action1=reg|delkey|HKU|S-1-5-21\\Software\\X", "reg-unknown-root", "„HKUS“", "HKCU"},
        {"Action1=reg|delkey|HKU\\Software|X", "reg-unknown-root", "„HKUS|Software“", "HKCU"},
        {"Indicator1=HKU|S-1-5-21", "indicator-unknown-root", "„HKUS“", "HKCU"},
        {"Indicator1=OSW11", "indicator-unknown-os", "„OSW10“", "OSW81"},
        {"Action1=reg|delkey|HKLU|Software\\X", "reg-unknown-root", "bekannt sind",
         "gemeint ist wohl"},
        {"Action1=reg|delkey|HKEY_LOCAL_MACHIN|Software\\X", "reg-unknown-root",
         "„HKEY_LOCAL_MACHINE“", "HKCU"},
        {"Action1=file|delete|C:\\x\\|++", "file-spec-no-name", "„C:\\x\\*“", "*.*"},
    };
    // Each line must give exactly one finding, so the advice is judged on that finding alone; the
    // trace names the line under test.
    for (const Advice& c : cases) {
        SCOPED_TRACE(c.line);
        const LintMessages messages = authoring::LintPluginBytes(Bytes(P(c.line)), "t.sig");
        ASSERT_EQ(messages.size(), 1u) << Describe(messages);
        EXPECT_EQ(messages[0].id, c.id);
        EXPECT_NE(messages[0].message.find(c.named), std::string::npos) << messages[0].message;
        EXPECT_EQ(messages[0].message.find(c.notNamed), std::string::npos) << messages[0].message;
    }
}

// The same line as the path-includepath-ignored case, but here the wording is pinned: the message
// must say the folder stays and must not say the fields are ignored.
TEST(LintChecks, IncludePathFollowedByAFieldSaysTheFolderStays) {
    const LintMessages messages = authoring::LintPluginBytes(
        Bytes(P("Action1=path|deletepath|C:\\x|INCLUDEPATH|x")), "t.sig");
    ASSERT_EQ(messages.size(), 1u) << Describe(messages);
    EXPECT_NE(messages[0].message.find("bleibt stehen"), std::string::npos);
    EXPECT_EQ(messages[0].message.find("werden ignoriert"), std::string::npos);
}

// Valid plug-ins the engine and host read as meant: no finding.
TEST(LintChecks, CorrectPluginsGiveNoFinding) {
    // The first two skip P because P adds a UID line; the second carries an ID without a UID.
    const std::string plugins[] = {
        // format 5: no UID, so the engine reads no ID, with or without one
        "[1]\nName=Alt\nAction1=file|delete|%TEMP%\\Vendor\\*.tmp|-\n",
        "[1]\nName=Alt\nID={6F9619FF-8B86-D011-B42D-00C04FC964FF}\nAction1=wait|1\n",
        // a plug-in variable that names one folder of the vendor, or one the registry names
        P("Var1=%APPDATA%\\Vendor\\Cache\nAction1=path|deletepath|%1%"),
        P("Var1=HKCU|Software\\Vendor|Dir\nAction1=path|deletepath|%1%\n"
          "Action2=file|delete|%1%\\*|++"),
        // expressions that differ in the case of an escape only are two expressions
        P("PatternMatching=1\nProtect1=c:\\\\x\\d+\nProtect2=c:\\\\x\\D+"),
        // an expression that ignores case itself, with escapes in capitals
        P("PatternMatching=1\nProtect1=(?i)%APPDATA%\\\\Vendor\\\\.*\\.DAT\n"
          "Protect2=c:\\\\x\\D+"),
    };
    // Default rule selection; a failure prints the plug-in text above its findings.
    for (const std::string& text : plugins) {
        const LintMessages messages = authoring::LintPluginBytes(Bytes(text), "t.sig");
        EXPECT_TRUE(messages.empty()) << text << "\n" << Describe(messages);
    }
}

// Through Var1, %1% stands for the whole %APPDATA% folder. The linter must flag it with the same
// id as the direct deletepath of %APPDATA% in Cases, and with nothing else.
TEST(LintChecks, VariableOfAWholeFolderIsStillABroadDeletion) {
    const LintMessages messages = authoring::LintPluginBytes(
        Bytes(P("Var1=%APPDATA%\nAction1=path|deletepath|%1%")), "t.sig");
    ASSERT_EQ(messages.size(), 1u) << Describe(messages);
    EXPECT_EQ(messages[0].id, "safety-variable-folder");
}

// Every id a check reports can be chosen: a rule missing from the list could not be disabled.
TEST(LintChecks, EveryReportedIdIsAKnownRule) {
    // Each id the faulty fixtures produce with every rule on must be in LintRuleIds; m.id.str()
    // gives the string compared against that list.
    const auto& ids = authoring::LintRuleIds();
    authoring::LintOptions everyRule;
    everyRule.rules.enable("*");
    for (const CheckCase& c : Cases())
        for (const auto& m : authoring::LintPluginBytes(c.faulty, "t.sig", everyRule))
            EXPECT_NE(std::find(ids.begin(), ids.end(), m.id.str()), ids.end()) << m.id;
}

TEST(LintChecks, RulesAreChosenByIdOrPrefixAndTheLastChoiceWins) {
    const std::string bytes =
        Bytes(P("Action1=intern_3\nAction2=file|delete|C:\\x\\*.*|-\nKatalog=1"));
    auto ids = [&](const authoring::RuleSelection& rules) {
        authoring::LintOptions options;
        options.rules = rules;
        std::string text;
        for (const auto& m : authoring::LintPluginBytes(bytes, "t.sig", options))
            text += m.id + " ";
        return text;
    };
    authoring::RuleSelection rules;
    // The default selection reports the mask and Katalog findings but leaves the host rule off.
    EXPECT_EQ(ids(rules), "file-mask-star-dot-star meta-katalog ");
    // An empty list back means every name or prefix was known; "host-*" turns on each rule whose
    // id starts with "host-".
    EXPECT_TRUE(rules.enable("host-*").empty());
    EXPECT_EQ(ids(rules), "host-tweak-simulation file-mask-star-dot-star meta-katalog ");
    // disable takes a comma-separated list, with blanks after commas and ids in any case.
    EXPECT_TRUE(rules.disable("meta-katalog, FILE-MASK-STAR-DOT-STAR").empty());
    EXPECT_EQ(ids(rules), "host-tweak-simulation ");
    // Only unknown names come back, and the known one in the same call is still applied, which is
    // why the last listing is empty.
    EXPECT_EQ(rules.disable("no-such-rule,host-tweak-simulation"),
              std::vector<std::string>{"no-such-rule"});
    EXPECT_EQ(ids(rules), "");
}

} // namespace
