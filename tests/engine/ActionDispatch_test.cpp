// The dispatcher: keyword table and the traces and answers of ExecuteAction.
#include "engine/UMagicCleaner.h"
#include "tests/engine/support/EngineTestMachine.h"

#include <gtest/gtest.h>

using engine_testing::EngineTestMachine;
using engine_testing::LogCapture;

namespace {

using Lines = std::vector<std::string>;

// Each row pairs a keyword with the type ActionTypeOf must give. "REG", "FILE" and "File" show
// that matching ignores case, and "InternCleanMgr" gives atInternal just as "intern" does. Near
// misses such as "files", "regexp" and "inter", an empty string and a leading blank all give
// atUnknown.
TEST(ActionTypeOf, MapsKeywordsAsTheFormatDefines) {
    const struct {
        const char* keyword;
        TActionTyp type;
    } cases[] = {
        {"intern", atInternal}, {"InternCleanMgr", atInternal},
        {"wait", atWait},       {"reg", atReg},
        {"REG", atReg},         {"regex", atRegExport},
        {"file", atFile},       {"FILE", atFile},
        {"File", atFile},       {"path", atPath},
        {"proc", atProc},       {"serv", atServ},
        {"ini", atIni},         {"ras", atRas},
        {"com", atCom},         {"lsp", atLSP},
        {"files", atUnknown},   {"regexp", atUnknown},
        {"inter", atUnknown},   {"", atUnknown},
        {" file", atUnknown},
    };
    // Streaming the keyword names the failing row when an expectation fails.
    for (const auto& c : cases)
        EXPECT_EQ(TMagicCleaner::ActionTypeOf(c.keyword), c.type) << c.keyword;
}

// All tests of the suite share one machine, while each test gets its own engine, log capture and
// event handlers, built fresh with the fixture.
class ActionDispatchTest : public ::testing::Test {
protected:
    // The machine is built before the suite's first fixture and deleted after its last test, so
    // box is already set when the member initializer of engine reads it.
    static void SetUpTestSuite() { box = new EngineTestMachine(); }
    static void TearDownTestSuite() {
        delete box;
        box = nullptr;
    }
    // Both handlers write the numeric action type, so the expected traces show "before N" and
    // "after N" in their place among the engine's own lines. Returning false from OnBeforeAction
    // lets the action go ahead.
    void SetUp() override {
        engine.OnBeforeAction = [this](const std::string&, TActionTyp type) {
            log.lines.push_back("before " + std::to_string(type));
            return false;
        };
        engine.OnAfterAction = [this](const std::string&, TActionTyp type) {
            log.lines.push_back("after " + std::to_string(type));
        };
    }

    static EngineTestMachine* box;
    TMagicCleaner engine{box->machine()};
    // log is declared after engine, so the engine it captures from is already built when it is
    // constructed.
    LogCapture log{engine};
    // Stays empty in every test here: no line has a protected item.
    TStringList noProtectedItems;
};

EngineTestMachine* ActionDispatchTest::box = nullptr;

// The empty line fails before any event with only the parameter error and no "Aktion: ENDE". A
// blank line still reaches the events as type 12 with an unknown-type message. "ras" runs as type
// 8 with no executor lines and answers false. "WAIT" shows the executor's own lines nested between
// the events.
TEST_F(ActionDispatchTest, TracesAndAnswersOfEachLineKind) {
    const struct {
        const char* line;
        bool result;
        Lines lines;
    } cases[] = {
        {"", false, {"AkTION: Start", "Aktion: Fehler - Parameter, params = 0"}},
        {"   ",
         false,
         {"AkTION: Start", "before 12", "Aktion: unbekannter Aktionstyp ", "after 12",
          "Aktion: ENDE"}},
        {"files|delete|x",
         false,
         {"AkTION: Start", "before 12", "Aktion: unbekannter Aktionstyp files", "after 12",
          "Aktion: ENDE"}},
        {"ras|entry", false, {"AkTION: Start", "before 8", "after 8", "Aktion: ENDE"}},
        // The keyword is matched ignoring case; the executor's own lines come in between.
        {"WAIT",
         false,
         {"AkTION: Start", "before 11", "WaitAction: Start", "WaitAction: error not enough params",
          "WaitAction: END", "after 11", "Aktion: ENDE"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        // Clearing per case keeps each expectation to the trace of that one line.
        log.lines.clear();
        EXPECT_EQ(engine.ExecuteAction(c.line, noProtectedItems), c.result);
        EXPECT_EQ(log.lines, c.lines);
    }
}

TEST_F(ActionDispatchTest, ExecutorGetsTheUnsplitLineAndItsAnswerIsTheResult) {
    std::string seen;
    // The executor registered for atPath receives the line exactly as given, with its blanks and
    // upper case, and its true becomes the answer of ExecuteAction.
    engine.SetActionExecutor(atPath, [&](TMagicCleaner&, const std::string& line, TStringList&) {
        seen = line;
        return true;
    });
    EXPECT_TRUE(engine.ExecuteAction(" PATH | deletepath |C:\\x ", noProtectedItems));
    EXPECT_EQ(seen, " PATH | deletepath |C:\\x ");
    EXPECT_EQ(log.lines, (Lines{"AkTION: Start", "before 4", "after 4", "Aktion: ENDE"}));
}

// A true from OnBeforeAction cancels: the executor is never called, no "after" event or "Aktion:
// ENDE" follows, Canceled() turns true, and the action answers false.
TEST_F(ActionDispatchTest, CancellationSkipsExecutorAndAfterEvent) {
    bool executed = false;
    engine.SetActionExecutor(
        atFile, [&](TMagicCleaner&, const std::string&, TStringList&) { return executed = true; });
    // Replacing the handler drops the fixture's logging one, which is why no "before" line is
    // expected.
    engine.OnBeforeAction = [](const std::string&, TActionTyp) { return true; };
    EXPECT_FALSE(engine.ExecuteAction("file|delete|x", noProtectedItems));
    EXPECT_FALSE(executed);
    EXPECT_TRUE(engine.Canceled());
    EXPECT_EQ(log.lines, (Lines{"AkTION: Start", "Abbruch durch Nutzer"}));
}

TEST_F(ActionDispatchTest, CollectionModeRunsOnlyFileAndPathWithoutEvents) {
    Lines executed;
    // One recording executor per type shows which lines reached an executor at all.
    for (TActionTyp type : {atFile, atPath, atReg}) {
        engine.SetActionExecutor(type, [&](TMagicCleaner&, const std::string& line, TStringList&) {
            executed.push_back(line);
            return true;
        });
    }
    // While collecting, the reg line answers false without reaching its executor; file and path
    // run. No line is logged, not even the start and end lines or the events.
    engine.SetCollectionMode(true);
    EXPECT_FALSE(engine.ExecuteAction("reg|delkey|HKCU|x", noProtectedItems));
    EXPECT_TRUE(engine.ExecuteAction("file|delete|x", noProtectedItems));
    EXPECT_TRUE(engine.ExecuteAction("path|deletepath|x", noProtectedItems));
    EXPECT_EQ(executed, (Lines{"file|delete|x", "path|deletepath|x"}));
    EXPECT_TRUE(log.lines.empty());
}

} // namespace
