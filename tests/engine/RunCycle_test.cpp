// ParseActionItem: the order of reports, the administrator check, preconditions, protected
// items, counting of failures, cancellation and the size-collection mode.
#include "engine/UMagicCleaner.h"
#include "system/USystemLevel.h"
#include "tests/engine/support/EngineTestMachine.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <stdexcept>

using engine_testing::EngineTestMachine;
using engine_testing::LogCapture;

namespace {

using Lines = std::vector<std::string>;

// One EngineTestMachine is shared by the whole suite, while each test gets a fresh engine, log
// capture and list of executed lines, because gtest builds a new fixture object for every test.
class RunCycleTest : public ::testing::Test {
protected:
    // The member initializer of engine dereferences box, so box must exist before any fixture is
    // constructed; gtest runs SetUpTestSuite before the first test of the suite.
    static void SetUpTestSuite() { box = new EngineTestMachine(); }
    static void TearDownTestSuite() {
        delete box;
        box = nullptr;
    }

    void SetUp() override {
        // Runs in SetUp and again in TearDown, so every test starts and ends with system-level
        // state initialised from the shared machine.
        InitSystemLevel(box->machine());
        // A file executor that succeeds unless the line says "fail", and reports the line.
        engine.SetActionExecutor(atFile,
                                 [this](TMagicCleaner& e, const std::string& line, TStringList&) {
                                     // The executor logs "ran <line>", records the line, and
                                     // succeeds unless the line contains "fail";
                                     // CountsFailuresAndRunsEveryAction relies on this to produce
                                     // failures.
                                     e.DoLog("ran " + line);
                                     ran.push_back(line);
                                     return line.find("fail") == std::string::npos;
                                 });
        // Returning false lets each action run. OnBeforeActionCancelsTheRun replaces this hook
        // with one that returns true to cancel.
        engine.OnBeforeAction = [this](const std::string& name, TActionTyp type) {
            log.lines.push_back("before " + name + " " + std::to_string(type));
            return false;
        };
        engine.OnAfterAction = [this](const std::string& name, TActionTyp type) {
            log.lines.push_back("after " + name + " " + std::to_string(type));
        };
    }
    void TearDown() override { InitSystemLevel(box->machine()); }

    // Writes a plugin with section [1] and Name=Test followed by body, and reads record "1" back
    // from it. The status code is discarded, and a null record only fails the EXPECT, so callers
    // can still receive nullptr.
    std::unique_ptr<TActionInfo> plugin(const std::string& body) {
        int32_t code = 0;
        auto info = engine.ReadActionInfo(code, box->writePlugin("[1]\nName=Test\n" + body), "1");
        EXPECT_TRUE(info);
        return info;
    }

    static EngineTestMachine* box;
    TMagicCleaner engine{box->machine()};
    // Declared after engine, so it is initialised after it and can attach to it.
    LogCapture log{engine};
    Lines ran;
};

EngineTestMachine* RunCycleTest::box = nullptr;

// The log block for a record without indicators, as the forward-run test expects it between the
// name line and the precondition result.
const Lines kEmptyIndicatorList = {"Indicator: START", "Prüfe Voraussetzungen",
                                   "Voraussetzungen erfüllt", "Indicator: Ende"};

// Concatenates the parts in the order given, for example {{a},{b,c}} gives {a,b,c}.
Lines Join(std::initializer_list<Lines> parts) {
    Lines out;
    for (const Lines& part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

// Expected order: start and name lines, the indicator block, the protected-items step, then each
// action wrapped in its before and after hooks, and finally the error count and the end line. The
// AntiAction1 line is never examined in a forward run.
TEST_F(RunCycleTest, ReportsAForwardRunInItsOrder) {
    auto info = plugin("Action1=file|delete|C:\\x.tmp\nAntiAction1=file|delete|anti\n");
    EXPECT_TRUE(engine.ParseActionItem(info.get(), false));
    EXPECT_EQ(
        log.lines,
        Join({{"ParseActionItem: START", "ParseActionItem: Test"},
              kEmptyIndicatorList,
              {"TestVoraussetzung erfüllt", "Untersuchung Aktionselement: Geschütztes Element",
               "Untersuchung Aktionselement: file|delete|C:\\x.tmp", "AkTION: Start",
               "before Test 3", "ran file|delete|C:\\x.tmp", "after Test 3", "Aktion: ENDE",
               "Untersuchung Aktionselement: 0 Fehler sind aufgetreten",
               "Untersuchung Aktionselement: : ENDE"}}));
    // Once the run has finished, no action is current.
    EXPECT_EQ(engine.CurrentAction(), nullptr);
}

// With the backward flag set, the anti indicator (C:\Windows, which exists) is checked instead of
// the missing forward indicator, and only the anti action runs.
TEST_F(RunCycleTest, BackwardRunUsesTheAntiLists) {
    auto info = plugin("Indicator1=C:\\does\\not\\exist\n"
                       "Action1=file|delete|forward\n"
                       "AntiIndicator1=C:\\Windows\n"
                       "AntiAction1=file|delete|backward\n");
    EXPECT_TRUE(engine.ParseActionItem(info.get(), true));
    EXPECT_EQ(ran, Lines{"file|delete|backward"});
}

// A record with AdminRequired=1 stops a non-member right after the name line, so nothing runs. The
// same record succeeds once the flag is set.
TEST_F(RunCycleTest, AdministratorRequiredStopsANonMember) {
    auto info = plugin("AdminRequired=1\nAction1=file|delete|x\n");
    IsAdminGroupMember = false;
    EXPECT_FALSE(engine.ParseActionItem(info.get(), false));
    EXPECT_EQ(log.lines, (Lines{"ParseActionItem: START", "ParseActionItem: Test",
                                "Untersuchung Aktionselement: Administrator erforderlich - "
                                "nicht erfüllt"}));
    EXPECT_TRUE(ran.empty());

    IsAdminGroupMember = true;
    EXPECT_TRUE(engine.ParseActionItem(info.get(), false));
    EXPECT_EQ(ran, Lines{"file|delete|x"});
}

// The missing indicator path fails the precondition. The last four log lines show this failure
// reported by the indicator block, the test step and the item step.
TEST_F(RunCycleTest, UnfulfilledPreconditionRunsNothing) {
    auto info = plugin("Indicator1=C:\\does\\not\\exist\nAction1=file|delete|x\n");
    EXPECT_FALSE(engine.ParseActionItem(info.get(), false));
    EXPECT_TRUE(ran.empty());
    const Lines tail(log.lines.end() - 4, log.lines.end());
    EXPECT_EQ(tail, (Lines{"Voraussetzungen nicht erfüllt", "Indicator: Ende",
                           "TestVoraussetzung NICHT erfüllt",
                           "Untersuchung Aktionselement: Aktionsvoraussetzung nicht erfüllt."}));
}

// A failing executor does not stop the run: all five actions run, each failure is logged once, and
// the result is false. The second-to-last log line holds the count of 2 because the end line
// follows it.
TEST_F(RunCycleTest, CountsFailuresAndRunsEveryAction) {
    auto info = plugin("Action1=file|a\nAction2=file|fail b\nAction3=file|c\n"
                       "Action4=file|fail d\nAction5=file|e\n");
    EXPECT_FALSE(engine.ParseActionItem(info.get(), false));
    EXPECT_EQ(ran.size(), 5u);
    const auto count = [&](const std::string& line) {
        return std::count(log.lines.begin(), log.lines.end(), line);
    };
    EXPECT_EQ(count("Untersuchung Aktionselement: nicht erfolgreich file|fail b"), 1);
    EXPECT_EQ(count("Untersuchung Aktionselement: nicht erfolgreich file|fail d"), 1);
    EXPECT_EQ(log.lines[log.lines.size() - 2],
              "Untersuchung Aktionselement: 2 Fehler sind aufgetreten");
}

// The hook returns true on its second call, so only "file|one" runs. "file|two" is logged as
// cancelled and unsuccessful, and "file|three" is never examined. Canceled() is false afterwards,
// so the cancellation does not carry over to the next run.
TEST_F(RunCycleTest, OnBeforeActionCancelsTheRun) {
    auto info = plugin("Action1=file|one\nAction2=file|two\nAction3=file|three\n");
    int calls = 0;
    engine.OnBeforeAction = [&](const std::string&, TActionTyp) { return ++calls == 2; };
    EXPECT_FALSE(engine.ParseActionItem(info.get(), false));
    EXPECT_EQ(ran, Lines{"file|one"});
    const Lines tail(log.lines.end() - 4, log.lines.end());
    EXPECT_EQ(tail, (Lines{"Untersuchung Aktionselement: file|two", "AkTION: Start",
                           "Abbruch durch Nutzer",
                           "Untersuchung Aktionselement: nicht erfolgreich file|two"}));
    EXPECT_FALSE(engine.Canceled());
    EXPECT_EQ(engine.CurrentAction(), nullptr);
}

// When PatternMatching=1, a protect line is reported as already taken into account and is not
// converted. Entry 7 of the log holds its text with CRLF appended directly.
TEST_F(RunCycleTest, ProtectedItemsAreConvertedOrReportedAsTheyAre) {
    {
        auto info = plugin("PatternMatching=1\nProtect1=c:\\\\keep\n");
        EXPECT_TRUE(engine.ParseActionItem(info.get(), false));
        EXPECT_EQ(log.lines[7], "Untersuchung Aktionselement: Geschütztes Element bereits "
                                "berücksichtigt"
                                "c:\\\\keep\r\n");
    }
    // Cleared so that the index checks in the second block count from the start of the new run.
    log.lines.clear();
    {
        // A line with four fields cannot be converted: the run ends before any action.
        auto info = plugin("Protect1=path|C:\\keep\nProtect2=path|a|b|c\nAction1=file|x\n");
        EXPECT_FALSE(engine.ParseActionItem(info.get(), false));
        EXPECT_TRUE(ran.empty());
        ASSERT_EQ(log.lines.size(), 8u);
        EXPECT_TRUE(log.lines[7].starts_with("Untersuchung Aktionselement: Geschütztes Element "
                                             "Fehler"));
    }
}

// Executors receive the converted protected items. "path|C:\Keep" must match C:\keep\a.txt even
// though the case differs, must not match C:\other, and each match logs "Geschütztes Objekt:
// <path>".
TEST_F(RunCycleTest, ExecutorsSeeTheConvertedProtectedItems) {
    auto info = plugin("Protect1=path|C:\\Keep\nAction1=file|delete|x\n");
    engine.SetActionExecutor(atFile, [](TMagicCleaner& e, const std::string&, TStringList& items) {
        return e.IsProtected("C:\\keep\\a.txt", items) && !e.IsProtected("C:\\other", items);
    });
    EXPECT_TRUE(engine.ParseActionItem(info.get(), false));
    EXPECT_NE(std::find(log.lines.begin(), log.lines.end(), "Geschütztes Objekt: C:\\keep\\a.txt"),
              log.lines.end());
}

// A null record still logs the start line and a zero-error summary, and the run answers true.
TEST_F(RunCycleTest, NoRecordGivesStartAndSummaryOnly) {
    EXPECT_TRUE(engine.ParseActionItem(nullptr, false));
    EXPECT_EQ(log.lines, (Lines{"ParseActionItem: START",
                                "Untersuchung Aktionselement: 0 Fehler sind aufgetreten",
                                "Untersuchung Aktionselement: : ENDE"}));
}

// In collection mode DoLog output and the before and indicator hooks are suppressed, and only the
// file action reaches the executor. The executor returns false here because its path is protected,
// so the whole run answers false as well.
TEST_F(RunCycleTest, CollectionModeIsSilentAndRunsOnlyFileAndPathActions) {
    auto info = plugin("Protect1=path|C:\\keep\n"
                       "Action1=reg|delkey|HKCU|Software\\x\n"
                       "Action2=file|delete|C:\\keep\\a\n"
                       "Action3=proc|kill|x\n");
    engine.SetActionExecutor(atFile,
                             [this](TMagicCleaner& e, const std::string& line, TStringList& items) {
                                 ran.push_back(line);
                                 e.DoLog("muted");
                                 e.AddCollectedSize(100);
                                 return !e.IsProtected("C:\\keep\\a", items);
                             });
    bool beforeCalled = false;
    bool indicatorChecked = false;
    engine.OnBeforeAction = [&](const std::string&, TActionTyp) { return beforeCalled = true; };
    engine.OnIndicatorChecked = [&](const std::string&, bool) { indicatorChecked = true; };
    // The collected size is 5 before the run, and the expected 100 shows that the run resets the
    // total before the executor adds to it.
    engine.AddCollectedSize(5); // reset by the run
    engine.SetCollectionMode(true);
    EXPECT_FALSE(engine.ParseActionItem(info.get(), false)); // reg and proc answer false
    EXPECT_EQ(ran, Lines{"file|delete|C:\\keep\\a"});
    EXPECT_EQ(engine.CollectedSize(), 100);
    EXPECT_FALSE(beforeCalled);
    EXPECT_FALSE(indicatorChecked);
    // Only the protection match is reported.
    EXPECT_EQ(log.lines, Lines{"Geschütztes Objekt: C:\\keep\\a"});
}

// An exception thrown by an executor leaves ParseActionItem unchanged, and the current action is
// still cleared.
TEST_F(RunCycleTest, AnExecutorErrorEndsTheRunAndReachesTheCaller) {
    auto info = plugin("Action1=file|x\nAction2=file|y\n");
    engine.SetActionExecutor(atFile, [](TMagicCleaner&, const std::string&, TStringList&) -> bool {
        throw std::runtime_error("executor failed");
    });
    EXPECT_THROW(engine.ParseActionItem(info.get(), false), std::runtime_error);
    EXPECT_EQ(engine.CurrentAction(), nullptr);
}

// The forward list is fulfilled because C:\Windows exists, and the anti list is not because its
// path is missing. A null record and a record without lists both answer false. OnIndicatorChecked
// is never raised, although the evaluation still writes its log lines.
TEST_F(RunCycleTest, IsIndicatorFullfiledEvaluatesWithoutTheCheckedEvent) {
    auto info = plugin("Indicator1=C:\\Windows\nAntiIndicator1=C:\\does\\not\\exist\n");
    bool raised = false;
    engine.OnIndicatorChecked = [&](const std::string&, bool) { raised = true; };
    EXPECT_TRUE(engine.IsIndicatorFullfiled(info.get(), false));
    EXPECT_FALSE(engine.IsIndicatorFullfiled(info.get(), true));
    EXPECT_FALSE(engine.IsIndicatorFullfiled(nullptr, false));
    TActionInfo withoutLists;
    EXPECT_FALSE(engine.IsIndicatorFullfiled(&withoutLists, false));
    EXPECT_FALSE(raised);
    EXPECT_NE(std::find(log.lines.begin(), log.lines.end(), "Voraussetzungen erfüllt"),
              log.lines.end());
}

} // namespace
