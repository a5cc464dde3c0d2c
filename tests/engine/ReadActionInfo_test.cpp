// Reading one plug-in section into a TActionInfo: keys, numbered families with gaps, format
// versions, plug-in variables and the two error codes.
#include "engine/UMagicCleaner.h"
#include "platform/registry/RegistryTypes.h"
#include "tests/engine/support/EngineTestMachine.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using engine_testing::EngineTestMachine;
using engine_testing::LogCapture;

namespace {

// Flattens a list's item texts into one vector so a whole family can be compared in a single
// EXPECT_EQ. A null list gives an empty vector instead of a crash, so a missing list shows up as a
// mismatch against the expected lines.
std::vector<std::string> Lines(const TStringList* list) {
    std::vector<std::string> out;
    if (list)
        for (const auto& item : *list)
            out.push_back(item.text);
    return out;
}

// One EngineTestMachine is shared by every test of the suite, while each test gets its own engine
// and code. State a test leaves on the machine stays for later tests, such as the registry value
// written in AnswersNoRecordWithItsErrorCode.
class ReadActionInfoTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { box = new EngineTestMachine(); }
    static void TearDownTestSuite() {
        delete box;
        box = nullptr;
    }

    // Writes the text as a plug-in file and reads one section of it, "1" by default.
    // ReadActionInfo reports its error code through the code member.
    std::unique_ptr<TActionInfo> read(const std::string& text, const std::string& section = "1") {
        const std::string file = box->writePlugin(text);
        return engine.ReadActionInfo(code, file, section);
    }

    static EngineTestMachine* box;
    // Built from box during fixture construction, so it relies on SetUpTestSuite having already
    // created box; a null box here would be dereferenced.
    TMagicCleaner engine{box->machine()};
    // Starts at -1, so a test that sees 0 or 1 knows ReadActionInfo wrote the code.
    int32_t code = -1;
};

// Null until SetUpTestSuite runs, and null again after TearDownTestSuite.
EngineTestMachine* ReadActionInfoTest::box = nullptr;

TEST_F(ReadActionInfoTest, FillsTheRecordFromTheSectionKeys) {
    // Name and Parent are trimmed on both sides ("My Plugin  " gives "My Plugin"). Katalog accepts
    // "TRUE" followed by a blank. Every numbered family is absent from this section.
    const auto info = read("[1]\n"
                           "Name = My Plugin  \n"
                           "Katalog=TRUE \n"
                           "ShortHelp= help text \n"
                           "AutoActivate=7\n"
                           "Parent= Browsers \n"
                           "Symbol=icon.ico\n"
                           "PatternMatching=1\n"
                           "AdminRequired=1\n"
                           "Author=someone\n");
    ASSERT_TRUE(info);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(info->ActionName, "My Plugin");
    EXPECT_TRUE(info->Katalog);
    EXPECT_EQ(info->Hilfe, "help text "); // as read: blanks after "=" dropped, trailing kept
    EXPECT_EQ(info->AutoActivate, 7);
    EXPECT_EQ(info->Parent, "Browsers");
    EXPECT_EQ(info->IconFile, "icon.ico");
    // Only the bare file name that writePlugin produced is kept here.
    EXPECT_EQ(info->PluginFileName, "act.ini");
    EXPECT_TRUE(info->PatternMatching);
    EXPECT_TRUE(info->bAdminRequired);
    // 5 is the version a section gets without a UID/ID pair, as the cases of the next test show.
    EXPECT_EQ(info->ver, 5);
    EXPECT_EQ(info->UID, "");
    // All five lists must exist even when no key fills them, so callers can walk them without a
    // null check.
    for (const TStringList* list :
         {info->lIndicators.get(), info->lActions.get(), info->lAntiIndicators.get(),
          info->lAntiActions.get(), info->lProtectionList.get()}) {
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->Count(), 0);
    }
}

// Name is "Unbenannt" only when the key is absent; an empty Name stays empty. Katalog is true for
// "true" in any case but false for "1". Version 6 and a trimmed UID come only from a UID key (even
// an empty one) together with a non-empty ID: "  abc-1  " gives "abc-1". UID with an empty ID, or
// ID alone, leaves version 5 and no UID.
TEST_F(ReadActionInfoTest, DefaultsNameCatalogAndVersion) {
    struct Case {
        const char* body;
        const char* name;
        bool katalog;
        int ver;
        const char* uid;
    } cases[] = {
        {"", "Unbenannt", false, 5, ""},
        {"Name=\n", "", false, 5, ""},
        {"Katalog=true\n", "Unbenannt", true, 5, ""},
        {"Katalog=1\n", "Unbenannt", false, 5, ""},
        {"UID=\nID=  abc-1  \n", "Unbenannt", false, 6, "abc-1"},
        {"UID=anything\nID=\n", "Unbenannt", false, 5, ""},
        {"ID=abc\n", "Unbenannt", false, 5, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        // The "X=1" line gives every case at least one key, so the empty-body case still reads a
        // section with content.
        const auto info = read(std::string("[1]\nX=1\n") + c.body);
        ASSERT_TRUE(info);
        EXPECT_EQ(info->ActionName, c.name);
        EXPECT_EQ(info->Katalog, c.katalog);
        EXPECT_EQ(info->ver, c.ver);
        EXPECT_EQ(info->UID, c.uid);
    }
}

// Keys match in any case. A present but empty ACTION2 still counts. The missing Action3 and
// Indicator2 end their families, so Action4 and Indicator3 are never read. Protect01 is not taken
// as number 1.
TEST_F(ReadActionInfoTest, ReadsNumberedFamiliesUpToTheFirstGap) {
    const auto info = read("[1]\n"
                           "Action1=file|delete|a\n"
                           "ACTION2=\n"
                           "Action4=file|delete|d\n"
                           "AntiAction1=anti one\n"
                           "AntiAction2=anti two\n"
                           "Indicator1=OSW10\n"
                           "Indicator3=ignored\n"
                           "AntiIndicator1=HKCU|Software\n"
                           "Protect01=not a first key\n"
                           "Protect1=path|C:\\keep\n"
                           "Protect2=file|C:\\keep|*.txt\n");
    ASSERT_TRUE(info);
    // The empty ACTION2 contributes an empty line, and reading stops at the gap before Action4.
    EXPECT_EQ(Lines(info->lActions.get()), (std::vector<std::string>{"file|delete|a", ""}));
    EXPECT_EQ(Lines(info->lAntiActions.get()), (std::vector<std::string>{"anti one", "anti two"}));
    EXPECT_EQ(Lines(info->lIndicators.get()), (std::vector<std::string>{"OSW10"}));
    EXPECT_EQ(Lines(info->lAntiIndicators.get()), (std::vector<std::string>{"HKCU|Software"}));
    EXPECT_EQ(Lines(info->lProtectionList.get()),
              (std::vector<std::string>{"path|C:\\keep", "file|C:\\keep|*.txt"}));
}

// The section name matches in any case: "second" finds [Second], and nothing from [1] leaks in.
TEST_F(ReadActionInfoTest, ReadsTheNamedSectionOnly) {
    const std::string text = "[1]\nName=first\n[Second]\nName=second\nAction1=x\n";
    const auto info = read(text, "second");
    ASSERT_TRUE(info);
    EXPECT_EQ(info->ActionName, "second");
    EXPECT_EQ(Lines(info->lActions.get()), (std::vector<std::string>{"x"}));
}

// Var1 expands a global variable, Var2 refers to Var1 through %1%, and Var3 keeps its "|" as text.
// %2% and %3% then substitute into actions and indicators. %windir% resolves like %WINDIR%, while
// an unknown %UNKNOWN% is left untouched. One log line per variable shows its resolved value, in
// order.
TEST_F(ReadActionInfoTest, ResolvesAndLogsPluginVariablesAndSubstitutesThem) {
    LogCapture log(engine);
    const auto info = read("[1]\n"
                           "Var1=%APPDATA%\\Vendor\n"
                           "Var2=%1%\\Cache\n"
                           "Var3=two|pieces\n"
                           "Action1=file|delete|%2%\\*.tmp\n"
                           "Action2=path|deletepath|%windir%\\Temp\n"
                           "Indicator1=%3%\n"
                           "AntiAction1=%UNKNOWN%\\x\n");
    ASSERT_TRUE(info);
    EXPECT_EQ(code, 0);
    // Computing the expected values through the engine keeps the test independent of where the
    // machine puts these folders.
    const std::string appData = engine.ResolveGlobalVar("%APPDATA%");
    const std::string windows = engine.ResolveGlobalVar("%WINDIR%");
    EXPECT_EQ(log.lines,
              (std::vector<std::string>{"Var1=" + appData + "\\Vendor",
                                        "Var2=" + appData + "\\Vendor\\Cache", "Var3=two|pieces"}));
    EXPECT_EQ(Lines(info->lActions.get()),
              (std::vector<std::string>{"file|delete|" + appData + "\\Vendor\\Cache\\*.tmp",
                                        "path|deletepath|" + windows + "\\Temp"}));
    EXPECT_EQ(Lines(info->lIndicators.get()), (std::vector<std::string>{"two|pieces"}));
    EXPECT_EQ(Lines(info->lAntiActions.get()), (std::vector<std::string>{"%UNKNOWN%\\x"}));
}

// Only OnTrace is set and no LogCapture is attached, so the variable lines go nowhere; they are
// not reported as traces.
TEST_F(ReadActionInfoTest, VariableLinesAreNotLoggedWithoutOnLog) {
    std::vector<std::string> traces;
    engine.OnTrace = [&](const std::string& m) { traces.push_back(m); };
    ASSERT_TRUE(read("[1]\nVar1=value\n"));
    EXPECT_TRUE(traces.empty());
}

// Code 1 means a variable's source could not be read: a missing registry value, a missing registry
// key or a missing ini file, even after a good Var1. A missing section, an empty variable, and a
// source without a file extension give no record with code 0.
TEST_F(ReadActionInfoTest, AnswersNoRecordWithItsErrorCode) {
    box->setString(platform::HKEY_CURRENT_USER, "Software\\ReadTest", "Present", "here");
    struct Case {
        const char* text;
        int32_t code;
    } cases[] = {
        {"[2]\nName=other section\n", 0},
        {"[1]\nVar1=HKCU|Software\\ReadTest|Missing\n", 1},
        {"[1]\nVar1=HKCU|Software\\NoSuchKey|standard\n", 1},
        {"[1]\nVar1=C:\\no\\such.ini|Section|Key\n", 1},
        {"[1]\nVar1=ok\nVar2=HKCU|Software\\ReadTest|Missing\n", 1},
        // Raised while reading and swallowed: no record, code 0.
        {"[1]\nVar1=\n", 0},
        {"[1]\nVar1=NoExtension|Section|Key\n", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        LogCapture log(engine);
        // Reset for each case, so a stale code from the previous case cannot pass the check.
        code = -1;
        EXPECT_EQ(read(c.text), nullptr);
        EXPECT_EQ(code, c.code);
        // Even the successful Var1 of the fifth case is not logged, so variable lines appear only
        // when the whole section reads without error.
        EXPECT_TRUE(log.lines.empty());
    }
    // The registry source itself works: the same key with the existing value resolves.
    const auto info = read("[1]\nVar1=HKCU|Software\\ReadTest|Present\nAction1=%1%\n");
    ASSERT_TRUE(info);
    EXPECT_EQ(Lines(info->lActions.get()), (std::vector<std::string>{"here"}));
}

TEST_F(ReadActionInfoTest, MissingFileFolderOrFifoGivesNoRecordAndNoEvent) {
    LogCapture log(engine);
    EXPECT_EQ(engine.ReadActionInfo(code, "C:\\no\\such\\plugin.ini", "1"), nullptr);
    EXPECT_EQ(code, 0);
    code = -1;
    EXPECT_EQ(engine.ReadActionInfo(code, "C:\\Windows", "1"), nullptr);
    EXPECT_EQ(code, 0);
    // A FIFO would wait for a writer: no record, at once.
    const std::string fifo =
        *box->machine().files().resolve("C:\\Users", platform::Access::Read) + "/pipe.ini";
    // Created on the host folder behind C:\Users, so the engine sees it as C:\Users\pipe.ini.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    EXPECT_EQ(engine.ReadActionInfo(code, "C:\\Users\\pipe.ini", "1"), nullptr);
    unlink(fifo.c_str());
    EXPECT_TRUE(log.lines.empty());
}

// Every line read passes through OnEnDecrypt with encrypt false, and its answer replaces the line
// before keys are parsed: "Nme=hidden" becomes "Name=hidden", so ActionName is "hidden".
TEST_F(ReadActionInfoTest, EveryLinePassesTheHostsHook) {
    engine.OnEnDecrypt = [](const std::string& line, bool encrypt) {
        EXPECT_FALSE(encrypt);
        return line == "Nme=hidden" ? std::string("Name=hidden") : line;
    };
    const auto info = read("[1]\nNme=hidden\n");
    ASSERT_TRUE(info);
    EXPECT_EQ(info->ActionName, "hidden");
}

// Takes a host path directly and reads CRLF line ends. PluginFileName becomes the host file's
// name. A missing file or a folder gives no record.
TEST_F(ReadActionInfoTest, ReadsAHostFileAsTheHeadlessRunnerGivesIt) {
    const std::filesystem::path file = box->folder() / "plugin.sig";
    std::ofstream(file, std::ios::binary) << "[1]\r\nName=host\r\nAction1=ras\r\n";
    const auto info = engine.ReadActionInfoFromHostFile(code, file, "1");
    ASSERT_TRUE(info);
    EXPECT_EQ(info->ActionName, "host");
    EXPECT_EQ(info->PluginFileName, "plugin.sig");
    EXPECT_EQ(engine.ReadActionInfoFromHostFile(code, box->folder() / "missing.sig", "1"), nullptr);
    EXPECT_EQ(engine.ReadActionInfoFromHostFile(code, box->folder(), "1"), nullptr);
}

} // namespace
