// The INI executor on a fresh current machine: every sub-type and value kind with its lines and
// the file afterwards, parameter counts, Report, protected files and refused changes.
#include "platform/machine/PrivateProfile.h"
#include "tests/engine/support/CurrentTestMachine.h"
#include "tests/engine/support/EngineTestMachine.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

using engine_testing::CurrentTestMachine;
using engine_testing::LogCapture;
using engine_testing::RunLine;
using Lines = std::vector<std::string>;

// Each test gets a fresh current machine; SetUp expands %APPDATA%\App\app.ini on it and writes
// kStart there before any action runs.
class IniActions : public ::testing::Test {
protected:
    void SetUp() override {
        ini = test.machine().expandEnvironmentStrings("%APPDATA%\\App\\app.ini");
        test.put(ini, kStart);
    }
    // The executor's own lines: what the dispatcher writes around them is left out.
    Lines executorLines() const {
        // Drops the first and last captured lines, which the dispatcher writes around the
        // executor's own.
        Lines lines(log.lines.begin() + 1, log.lines.end() - 1);
        return lines;
    }
    std::string content() { return test.content(ini); }

    // File1 appears in both sections, and "file2 = b.txt" has a lowercase key with spaces around
    // =, so tests can check matching ignoring case and that only the named section changes.
    static constexpr const char* kStart =
        "[Recent]\r\nFile1=a.txt\r\nfile2 = b.txt\r\nKeep=x\r\n[Other]\r\nFile1=c\r\n";
    CurrentTestMachine test;
    TMagicCleaner engine{test.machine()};
    LogCapture log{engine};
    std::string ini;
};

// One value-kind case: written is the value of [New] Key afterwards, and nullopt means the key
// must be missing and the file unchanged.
struct SetValueCase {
    const char* kindAndValue;
    bool result;
    Lines lines;                        // between "IniAction: type SETVALUE" and the end
    std::optional<std::string> written; // value of [New] Key afterwards
};

// n takes decimal and $ hex ($1F is 31) but rejects 4294967296, which is 2^32; b takes only 0 or
// 1; "S| " stores an empty value; every rejected kind logs its parse error, then "unknown type"
// with the letter.
TEST_F(IniActions, SetValueByKind) {
    const SetValueCase cases[] = {
        {"s|hello world", true, {"IniSetValue: Valuekind String recognized"}, "hello world"},
        {"S| ", true, {"IniSetValue: Valuekind String recognized"}, ""},
        {"n|42", true, {"IniSetValue: Valuekind Integer recognized"}, "42"},
        {"n|$1F", true, {"IniSetValue: Valuekind Integer recognized"}, "31"},
        {"n|4294967296",
         false,
         {"IniSetValue: error, parameter is not a number4294967296", "IniAction: unknown type n"},
         std::nullopt},
        {"B|1", true, {"IniSetValue: Valuekind recognized as TRUE"}, "1"},
        {"b|0", true, {"IniSetValue: Valuekind recognized as FALSE"}, "0"},
        {"b|2",
         false,
         {"IniSetValue: Valuekind error, parameter is not a Bool (0 or 1)2",
          "IniAction: unknown type b"},
         std::nullopt},
        {"b|yes",
         false,
         {"IniSetValue: Valuekind error, parameter is not a Bool (0 or 1)yes",
          "IniAction: unknown type b"},
         std::nullopt},
        {"x|v",
         false,
         {"IniSetValue: Valuekind error, not a valid type in parameter 4 (s|n|b)x<--->v",
          "IniAction: unknown type x"},
         std::nullopt},
    };
    for (const SetValueCase& c : cases) {
        // The file is reset for every case, so a case that fails compares against kStart and not
        // against an earlier write.
        test.put(ini, kStart);
        log.lines.clear();
        EXPECT_EQ(RunLine(engine, "ini|SetValue|" + ini + "|New|Key|" + c.kindAndValue), c.result)
            << c.kindAndValue;
        Lines expected{"Aktion INI: Start", "IniAction: type SETVALUE"};
        expected.insert(expected.end(), c.lines.begin(), c.lines.end());
        expected.push_back("Aktion INI: ENDE");
        EXPECT_EQ(executorLines(), expected) << c.kindAndValue;
        // The check reads the value back through the profile reader, which gives nullopt when the
        // key is missing.
        EXPECT_EQ(platform::GetPrivateProfileValue(test.machine(), ini, "New", "Key"), c.written)
            << c.kindAndValue;
        if (!c.written) {
            EXPECT_EQ(content(), kStart) << c.kindAndValue;
        }
    }
}

TEST_F(IniActions, SetValueReplacesAndCreates) {
    // Section and key match ignoring case: the file2 line keeps its own key spelling but loses the
    // spaces around =, and the new key File3 goes to the end of [Recent], before [Other].
    EXPECT_TRUE(RunLine(engine, "ini|setvalue|" + ini + "|recent|FILE2|s|z.txt"));
    EXPECT_TRUE(RunLine(engine, "ini|setvalue|" + ini + "|Recent|File3|n|7"));
    EXPECT_EQ(content(), "[Recent]\r\nFile1=a.txt\r\nfile2=z.txt\r\nKeep=x\r\nFile3=7\r\n"
                         "[Other]\r\nFile1=c\r\n");
    const std::string fresh = test.machine().expandEnvironmentStrings("%APPDATA%\\App\\new.ini");
    // A missing file is created with its section; ä is written as the single byte 0xE4, not as two
    // UTF-8 bytes.
    EXPECT_TRUE(RunLine(engine, "ini|setvalue|" + fresh + "|S|K|s|ä"));
    EXPECT_EQ(test.content(fresh), "[S]\r\nK=\xE4\r\n");
}

TEST_F(IniActions, DeleteValueByMaskAndDeleteSection) {
    // The mask file? matches File1 and file2 ignoring case but not Keep, and [Other]'s File1 is
    // left alone; the * below then empties [Recent] but keeps its header.
    EXPECT_TRUE(RunLine(engine, "ini|delvalue|" + ini + "|Recent|file?"));
    EXPECT_EQ(content(), "[Recent]\r\nKeep=x\r\n[Other]\r\nFile1=c\r\n");
    // The delete actions log their type with the "Aktion INI:" prefix, while SETVALUE uses
    // "IniAction:".
    EXPECT_EQ(executorLines(),
              (Lines{"Aktion INI: Start", "Aktion INI: type DELVALUE", "Aktion INI: ENDE"}));

    EXPECT_TRUE(RunLine(engine, "ini|delvalue|" + ini + "|recent|*"));
    EXPECT_EQ(content(), "[Recent]\r\n[Other]\r\nFile1=c\r\n");

    log.lines.clear();
    // The section name matches ignoring case; [Other] goes together with its key.
    EXPECT_TRUE(RunLine(engine, "INI|DELSECTION|" + ini + "|other"));
    EXPECT_EQ(content(), "[Recent]\r\n");
    EXPECT_EQ(executorLines(),
              (Lines{"Aktion INI: Start", "Aktion INI: type DELSECTION", "Aktion INI: ENDE"}));

    // Nothing to delete, and no file: success without creating one.
    const std::string none = test.machine().expandEnvironmentStrings("%APPDATA%\\None\\x.ini");
    // Deleting from a file that does not exist succeeds, and the check below shows no file was
    // created.
    EXPECT_TRUE(RunLine(engine, "ini|delsection|" + none + "|S"));
    EXPECT_TRUE(RunLine(engine, "ini|delvalue|" + none + "|S|*"));
    EXPECT_FALSE(test.exists(none));
}

TEST_F(IniActions, ParameterCounts) {
    struct Case {
        std::string line;
        bool result;
        Lines lines;
    };
    // A missing field fails before any type line; an unknown sub-type echoes the whole line; one
    // field too many logs the count error and still succeeds; too few fail after the type line
    // with no closing ENDE.
    const Case cases[] = {
        {"ini|delsection|" + ini,
         false,
         {"Aktion INI: Start", "Aktion INI: Fehler - nicht genügend Parameter"}},
        {"ini|rename|" + ini + "|Recent",
         false,
         {"Aktion INI: Start", "Aktion INI: error unknown actiontypeini|rename|" + ini + "|Recent",
          "Aktion INI: ENDE"}},
        // Too many: the count error, then the action goes on.
        {"ini|delsection|" + ini + "|Other|extra",
         true,
         {"Aktion INI: Start", "Aktion INI: type DELSECTION",
          "Aktion INI: DELSECTION not enough params 4", "Aktion INI: ENDE"}},
        // Too few: the count error, and the action ends without its field.
        {"ini|delvalue|" + ini + "|Recent",
         false,
         {"Aktion INI: Start", "Aktion INI: type DELVALUE",
          "Aktion INI: DELVALUE not enough params 3"}},
        {"ini|setvalue|" + ini + "|Recent|File1|s",
         false,
         {"Aktion INI: Start", "IniAction: type SETVALUE",
          "IniAction: SETVALUE not enough params 5"}},
    };
    for (const Case& c : cases) {
        test.put(ini, kStart);
        log.lines.clear();
        EXPECT_EQ(RunLine(engine, c.line), c.result) << c.line;
        EXPECT_EQ(executorLines(), c.lines) << c.line;
    }
    EXPECT_EQ(content(), kStart); // the last cases end before changing anything
}

// In report mode every action logs its description and succeeds without touching a file, even the
// delvalue without its mask and the setvalue with kind x that fail when run for real.
TEST_F(IniActions, ReportLogsAndChangesNothing) {
    engine.SetReport(true);
    const std::string fresh = test.machine().expandEnvironmentStrings("%APPDATA%\\App\\new.ini");
    const std::pair<std::string, std::string> cases[] = {
        {"ini|delsection|" + ini + "|Recent", "Lösche Anteile aus Initialisierungsdatei"},
        {"ini|delvalue|" + ini + "|Recent|*", "Lösche Wert aus Initialisierungsdatei"},
        {"ini|delvalue|" + ini + "|Recent", "Lösche Wert aus Initialisierungsdatei"},
        {"ini|setvalue|" + fresh + "|S|K|x|v", "Schreibe Wert in Initialisierungsdatei"},
    };
    for (const auto& [line, message] : cases) {
        log.lines.clear();
        EXPECT_TRUE(RunLine(engine, line)) << line;
        EXPECT_NE(std::find(log.lines.begin(), log.lines.end(), message), log.lines.end()) << line;
    }
    EXPECT_EQ(content(), kStart);
    EXPECT_FALSE(test.exists(fresh));
}

// The second argument of RunLine lists protected objects; a protected file makes the action
// succeed and log both protection lines, in report mode and in normal mode alike.
TEST_F(IniActions, ProtectedFilesStayAndRefusedChangesFail) {
    for (bool report : {true, false}) {
        engine.SetReport(report);
        log.lines.clear();
        EXPECT_TRUE(RunLine(engine, "ini|delsection|" + ini + "|Recent", {"file|" + ini}));
        EXPECT_EQ(executorLines(), (Lines{"Aktion INI: Start", "Aktion INI: type DELSECTION",
                                          "Geschütztes Objekt: " + ini,
                                          "Aktion INI: geschützt > " + ini, "Aktion INI: ENDE"}));
    }
    // The folder protected, the file reached through another spelling.
    const std::string spelled =
        test.machine().expandEnvironmentStrings("%APPDATA%\\App\\.\\APP.INI");
    // The folder is protected and the file is named with a "." segment and in upper case, yet it
    // is still recognised as inside it and stays unchanged.
    EXPECT_TRUE(RunLine(engine, "ini|setvalue|" + spelled + "|Recent|Keep|s|gone",
                        {"path|" + test.machine().expandEnvironmentStrings("%APPDATA%\\App")}));
    EXPECT_EQ(content(), kStart);

    // A read-only file: each change fails with its exception line, the file stays.
    ASSERT_TRUE(test.machine().files().setFileAttributes(ini, platform::FILE_ATTRIBUTE_READONLY));
    const std::pair<std::string, std::string> refused[] = {
        {"ini|delsection|" + ini + "|Recent",
         "Aktion INI: DELSECTION exception " + ini + " Recent"},
        {"ini|delvalue|" + ini + "|Recent|File*",
         "Aktion INI: DELVALUE exception " + ini + " Recent  File*"},
        {"ini|setvalue|" + ini + "|Recent|Keep|b|1",
         "Aktion INI: SETVALUE exception " + ini + " Recent Keep b 1"},
    };
    for (const auto& [line, error] : refused) {
        log.lines.clear();
        EXPECT_FALSE(RunLine(engine, line)) << line;
        EXPECT_NE(std::find(log.lines.begin(), log.lines.end(), error), log.lines.end()) << line;
    }
    EXPECT_EQ(content(), kStart);
}

// Files a rewrite would ruin: the action fails with its exception line and the file stays.
TEST_F(IniActions, FilesThatCannotBeRewrittenAreRefused) {
    // The length is passed explicitly because the literal holds a NUL: 8 + 2 + 6 + 2 + 3 + 2 bytes
    // make 23.
    const std::string binary("[Recent]\r\nKeep=x\r\n\x01\0\x02\r\n", 23);
    test.put(ini, binary);
    EXPECT_FALSE(RunLine(engine, "ini|setvalue|" + ini + "|Recent|Keep|s|y"));
    EXPECT_NE(std::find(log.lines.begin(), log.lines.end(),
                        "Aktion INI: SETVALUE exception " + ini + " Recent Keep s y"),
              log.lines.end());
    // The file must stay byte for byte as it was, NUL included.
    EXPECT_EQ(content(), binary);

    // A FIFO would wait for a writer: refused at once.
    const std::string folder = test.machine().expandEnvironmentStrings("%APPDATA%\\App");
    // The FIFO is made directly in the host folder behind %APPDATA%\App.
    ASSERT_EQ(mkfifo((test.host(folder) + "/pipe.ini").c_str(), 0644), 0);
    const std::string pipe = folder + "\\pipe.ini";
    // All three sub-types must fail on the FIFO, each with its own exception line.
    const std::pair<std::string, std::string> refused[] = {
        {"ini|setvalue|" + pipe + "|S|k|s|v",
         "Aktion INI: SETVALUE exception " + pipe + " S k s v"},
        {"ini|delsection|" + pipe + "|S", "Aktion INI: DELSECTION exception " + pipe + " S"},
        {"ini|delvalue|" + pipe + "|S|*", "Aktion INI: DELVALUE exception " + pipe + " S  *"},
    };
    for (const auto& [line, error] : refused) {
        log.lines.clear();
        EXPECT_FALSE(RunLine(engine, line)) << line;
        EXPECT_NE(std::find(log.lines.begin(), log.lines.end(), error), log.lines.end()) << line;
    }
}

} // namespace
