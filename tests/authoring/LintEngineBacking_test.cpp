// The engine's own behaviour behind the linter's errors: each faulty fixture, read (and where it
// matters run) by the engine, fails silently in the way the finding names.
#include "authoring/PluginLinter.h"
#include "common/CodePage.h"
#include "engine/UMagicCleaner.h"
#include "platform/registry/RegistryTypes.h"
#include "tests/support/TestMachine.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace {

// The section header every fixture starts from: section "1" with a name, an empty UID and an ID,
// so that lines appended after it fall inside the section the engine is asked for.
std::string Head() {
    return "[1]\nName=Test\nUID=\nID={6F9619FF-8B86-D011-B42D-00C04FC964FF}\n";
}

// Pairs each fixture's engine reading with the linter's findings on the same bytes, on a test
// machine that holds the written files and registry values.
class LintEngineBacking : public ::testing::Test {
protected:
    // The engine's record of section "1", and the linter's ids for the same file.
    std::unique_ptr<TActionInfo> read(const std::string& text) {
        // The written file is read back so the linter sees exactly the bytes the engine reads, not
        // the text before writePlugin stored it.
        const std::string file = box.writePlugin(text);
        std::string bytes;
        box.machine().files().readFile(file, bytes);
        // Cleared on every read, so found() and ids.empty() speak only of the most recent fixture;
        // tests that read a faulty and then a fixed text rely on this.
        ids.clear();
        for (const auto& m : authoring::LintPluginBytes(bytes, "act.ini"))
            ids.push_back(m.id);
        // The result code is filled in by ReadActionInfo but not checked; tests go by whether a
        // record comes back.
        int32_t code = 0;
        return engine.ReadActionInfo(code, file, "1");
    }
    // The error lines of a report run of the section, which must fail.
    std::vector<std::string> parseFailing(TActionInfo& info) {
        std::vector<std::string> errors;
        // Collects every error line the engine reports during the run; the lambda captures the
        // local vector by reference.
        engine.OnError = [&](const std::string& text) {
            errors.push_back(text);
            return true;
        };
        engine.SetReport(true);
        EXPECT_FALSE(engine.ParseActionItem(&info, false));
        // Reset before returning, because the handler still refers to the local vector, which is
        // destroyed when the method ends.
        engine.OnError = nullptr;
        return errors;
    }
    // The log lines of a simulated run of the section.
    std::vector<std::string> simulate(TActionInfo& info) {
        std::vector<std::string> log;
        engine.OnLog = [&](const std::string& text) { log.push_back(text); };
        engine.SetReport(true);
        engine.ParseActionItem(&info, false);
        // Reset for the same reason as in parseFailing: the lambda refers to this call's local
        // log.
        engine.OnLog = nullptr;
        return log;
    }
    // Matches a part anywhere in a line, since log lines carry text around the path, such as the
    // "Lösche " prefix.
    static bool Logged(const std::vector<std::string>& log, const std::string& part) {
        return std::any_of(log.begin(), log.end(), [&](const std::string& line) {
            return line.find(part) != std::string::npos;
        });
    }
    bool found(const std::string& id) const {
        return std::find(ids.begin(), ids.end(), id) != ids.end();
    }

    test_support::TestMachine box;
    // Declared after box so that box is constructed first; the engine is built on box.machine().
    TMagicCleaner engine{box.machine()};
    std::vector<std::string> ids;
};

TEST_F(LintEngineBacking, KeysTheEngineNeverReads) {
    struct Case {
        const char* id;
        std::string text;
        // How many lines the engine's action list holds; in "family-gap" Action1 and Action3 give
        // 1, because Action3 is not read.
        int actionsRead;
    } cases[] = {
        {"unknown-key", Head() + "Acton1=wait|0\n", 0},
        {"key-leading-zero", Head() + "Action01=wait|0\n", 0},
        {"key-blanks", Head() + "  Action1=wait|0\n", 0},
        {"family-gap", Head() + "Action1=wait|0\nAction3=wait|0\n", 1},
        {"family-start", Head() + "Action2=wait|0\n", 0},
        {"outside-section", "Action1=wait|0\n" + Head(), 0},
        {"line-without-equals", Head() + "Action1 wait|0\n", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        const auto info = read(c.text);
        ASSERT_TRUE(info);
        EXPECT_EQ(info->lActions->Count(), c.actionsRead);
        EXPECT_TRUE(found(c.id));
    }
}

TEST_F(LintEngineBacking, DuplicateKeyAndSectionReadOnlyTheFirst) {
    // Both lines bear the key Action1; the engine keeps the first value, "wait|1".
    auto info = read(Head() + "Action1=wait|1\nAction1=wait|2\n");
    ASSERT_TRUE(info);
    EXPECT_EQ((*info->lActions)[0], "wait|1");
    EXPECT_TRUE(found("duplicate-key"));

    // The repeated "[1]" header does not replace the name: ActionName stays "Test" from the first
    // header.
    info = read(Head() + "[1]\nName=Second\n");
    ASSERT_TRUE(info);
    EXPECT_EQ(info->ActionName, "Test");
    EXPECT_TRUE(found("duplicate-section"));
}

TEST_F(LintEngineBacking, PluginsTheEngineDoesNotReadAtAll) {
    // A null record means the engine did not read the plug-in at all; each case is paired with the
    // linter id that names the cause.
    EXPECT_FALSE(read("[1] \nName=Test\n"));
    EXPECT_TRUE(found("header-blanks"));
    EXPECT_FALSE(read(Head() + "Var1=\n"));
    EXPECT_TRUE(found("var-empty"));
    EXPECT_FALSE(read(Head() + "Var1=Software|Key|Value\n"));
    EXPECT_TRUE(found("var-source"));

    // Written with writeFile rather than writePlugin, so the three leading bytes reach the engine
    // unchanged.
    const std::string bom = "\xEF\xBB\xBF" + Utf8ToAnsi(Head());
    const std::string file = box.writeFile(box.machine().tempPath() + "bom.ini", bom);
    int32_t code = 0;
    EXPECT_FALSE(engine.ReadActionInfo(code, file, "1"));
    EXPECT_EQ(authoring::LintPluginBytes(bom, "bom.ini").front().id, "encoding-utf8-bom");
}

TEST_F(LintEngineBacking, UnknownVariableStaysInTheLine) {
    // %APDATA% is not a variable the engine knows, so the action line keeps it verbatim, as
    // checked below.
    const auto info = read(Head() + "Action1=file|delete|%APDATA%\\x\\*.t|-\n");
    ASSERT_TRUE(info);
    EXPECT_EQ((*info->lActions)[0], "file|delete|%APDATA%\\x\\*.t|-");
    EXPECT_TRUE(found("var-unknown"));
}

TEST_F(LintEngineBacking, ProtectedItemThatDoesNotConvertStopsTheRun) {
    // The file reads, but the "folder" protected item fails when the run converts it, and the run
    // stops there.
    auto info = read(Head() + "Protect1=folder|C:\\x\nAction1=wait|0\n");
    ASSERT_TRUE(info);
    EXPECT_TRUE(found("protect-kind"));
    const std::vector<std::string> errors = parseFailing(*info);
    ASSERT_FALSE(errors.empty());
    EXPECT_NE(errors.back().find("Geschütztes Element Fehler"), std::string::npos);
}

TEST_F(LintEngineBacking, MaskInTheNextFieldFindsNoFile) {
    // The file exists, so a "Lösche" line would appear if the engine found it.
    box.writeFile("C:\\Work\\a.tmp", "x");
    const auto info = read(Head() + "Action1=file|delete|C:\\Work\\|*.tmp\n");
    ASSERT_TRUE(info);
    EXPECT_TRUE(found("file-mask-in-next-field"));
    std::vector<std::string> log;
    // Installed once and left in place for both runs, so the fixed run below logs into the same
    // vector after it is cleared.
    engine.OnLog = [&](const std::string& text) { log.push_back(text); };
    engine.SetReport(true);
    engine.ParseActionItem(info.get(), false);
    for (const std::string& line : log)
        EXPECT_EQ(line.find("Lösche"), std::string::npos) << line;

    // The mask where it belongs: the simulation names the file.
    const auto fixed = read(Head() + "Action1=file|delete|C:\\Work\\*.tmp|-\n");
    log.clear();
    engine.ParseActionItem(fixed.get(), false);
    EXPECT_TRUE(std::any_of(log.begin(), log.end(), [](const std::string& line) {
        return line.find("Lösche C:\\Work\\a.tmp") != std::string::npos;
    }));
}

TEST_F(LintEngineBacking, UnknownOsNameIsNeverFulfilled) {
    // OSW11 is an OS name the engine does not know, and such an indicator is never fulfilled.
    const auto info = read(Head() + "Indicator1=OSW11\n");
    ASSERT_TRUE(info);
    EXPECT_TRUE(found("indicator-unknown-os"));
    EXPECT_FALSE(engine.IsIndicatorFullfiled(info.get(), false));
}

TEST_F(LintEngineBacking, IndicatorsTheEngineNeverFulfils) {
    // The DWORD V=1 under HKCU\Software\X is what each fixed indicator finds; the faulty forms
    // fail against the same value.
    box.setDword(platform::HKEY_CURRENT_USER, "Software\\X", "V", 1);
    struct Case {
        const char* id;
        std::string faulty;
        std::string fixed;
    } cases[] = {
        {"indicator-empty", "Indicator1=", "Indicator1=HKCU|Software\\\\X"},
        {"indicator-value-kind", "Indicator1=HKCU|Software\\X|V|x|1",
         "Indicator1=HKCU|Software\\X|V|n|1"},
        {"indicator-not-number", "Indicator1=HKCU|Software\\X|V|n|eins",
         "Indicator1=HKCU|Software\\X|V|n|1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        const auto info = read(Head() + c.faulty + "\n");
        ASSERT_TRUE(info);
        EXPECT_TRUE(found(c.id));
        EXPECT_FALSE(engine.IsIndicatorFullfiled(info.get(), false));
        const auto fixed = read(Head() + c.fixed + "\n");
        ASSERT_TRUE(fixed);
        EXPECT_TRUE(engine.IsIndicatorFullfiled(fixed.get(), false));
    }
}

TEST_F(LintEngineBacking, EmptyActionLineFailsWithoutSayingWhich) {
    // The empty line still counts as one action, but running it fails with a message that gives
    // only "params = 0".
    const auto info = read(Head() + "Action1=\n");
    ASSERT_TRUE(info);
    EXPECT_TRUE(found("action-empty"));
    ASSERT_EQ(info->lActions->Count(), 1);
    const std::vector<std::string> errors = parseFailing(*info);
    EXPECT_TRUE(std::any_of(errors.begin(), errors.end(), [](const std::string& line) {
        return line.find("params = 0") != std::string::npos;
    }));
}

TEST_F(LintEngineBacking, UndefinedByteReadsAsAControlCharacter) {
    // Written byte for byte, CRLF line ends included, so the engine reads the byte as stored.
    const std::string bytes = "[1]\r\nName=T\x81st\r\nUID=\r\n";
    const std::string file = box.writeFile(box.machine().tempPath() + "undefined.ini", bytes);
    int32_t code = 0;
    const auto info = engine.ReadActionInfo(code, file, "1");
    ASSERT_TRUE(info);
    EXPECT_EQ(info->ActionName, "T\u0081st");
    const auto messages = authoring::LintPluginBytes(bytes, "undefined.ini");
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.front().id, "encoding-undefined-byte");
}

// A mask behind a bare variable or a folder's name: the engine looks for a file of that name.
TEST_F(LintEngineBacking, MaskAfterAVariableOrANameFindsNoFile) {
    // tempPath ends in a backslash, so temp + "a.tmp" is a file directly inside the temp folder.
    const std::string temp = box.machine().tempPath(); // with a trailing backslash
    box.writeFile(temp + "a.tmp", "x");
    box.writeFile(temp + "demo\\b.tmp", "x");
    for (const char* line :
         {"Action1=file|delete|%TEMP%|*.tmp", "Action1=file|delete|%TEMP%\\demo|*.tmp"}) {
        SCOPED_TRACE(line);
        const auto info = read(Head() + std::string(line) + "\n");
        ASSERT_TRUE(info);
        EXPECT_TRUE(found("file-mask-in-next-field"));
        EXPECT_FALSE(Logged(simulate(*info), "Lösche"));
    }
    const auto fixed = read(Head() + "Action1=file|delete|%TEMP%\\demo\\*.tmp|-\n");
    EXPECT_TRUE(Logged(simulate(*fixed), "Lösche " + temp + "demo\\b.tmp"));
}

TEST_F(LintEngineBacking, StarDotStarMissesNamesWithoutADot) {
    // Cookies has no dot in its name, so "*.*" does not match it, while "*" below does.
    box.writeFile("C:\\Work\\Cookies", "x");
    box.writeFile("C:\\Work\\a.txt", "x");
    const auto info = read(Head() + "Action1=file|delete|C:\\Work\\*.*|-\n");
    EXPECT_TRUE(found("file-mask-star-dot-star"));
    const std::vector<std::string> log = simulate(*info);
    EXPECT_TRUE(Logged(log, "Lösche C:\\Work\\a.txt"));
    EXPECT_FALSE(Logged(log, "Lösche C:\\Work\\Cookies"));
    const auto fixed = read(Head() + "Action1=file|delete|C:\\Work\\*|-\n");
    EXPECT_TRUE(Logged(simulate(*fixed), "Lösche C:\\Work\\Cookies"));
}

TEST_F(LintEngineBacking, FileProtectionWithoutExtensionLeavesTheFileUnprotected) {
    box.writeFile("C:\\Work\\index", "x");
    const std::string action = "Action1=file|delete|C:\\Work\\*|-\n";
    // The protected item names the file as one path; the linter flags it, and the simulated run
    // still deletes the file.
    const auto info = read(Head() + action + "Protect1=file|C:\\Work\\index\n");
    EXPECT_TRUE(found("protect-file-without-extension"));
    EXPECT_TRUE(Logged(simulate(*info), "Lösche C:\\Work\\index"));
    // The folder and the name in separate fields protect the file, and the linter finds nothing.
    const auto fixed = read(Head() + action + "Protect1=file|C:\\Work|index\n");
    EXPECT_TRUE(ids.empty());
    EXPECT_FALSE(Logged(simulate(*fixed), "Lösche C:\\Work\\index"));
}

TEST_F(LintEngineBacking, PathIndicatorWithABarIsNeverFulfilled) {
    // The file makes C:\Work exist, so the unbarred path indicator on the last line is fulfilled.
    box.writeFile("C:\\Work\\a.txt", "x");
    const auto info = read(Head() + "Indicator1=C:\\Work|x\n");
    EXPECT_TRUE(found("indicator-path-bar"));
    EXPECT_FALSE(engine.IsIndicatorFullfiled(info.get(), false));
    EXPECT_TRUE(engine.IsIndicatorFullfiled(read(Head() + "Indicator1=C:\\Work\n").get(), false));
}

TEST_F(LintEngineBacking, KatalogIsTrueOnlyAsTrue) {
    // Only the text "TRUE" sets Katalog; "1" reads as false and draws the meta-katalog finding.
    EXPECT_FALSE(read(Head() + "Katalog=1\n")->Katalog);
    EXPECT_TRUE(found("meta-katalog"));
    EXPECT_TRUE(read(Head() + "Katalog=TRUE\n")->Katalog);
    EXPECT_TRUE(ids.empty());
}

} // namespace
