// The test run both front ends use, on fresh machines: a simulation changes nothing, a real run
// changes the machine, a preview prints the real run's lines and leaves the machine as it was,
// the change report and totals come back, and a cancel stops before the next action.
#include "platform/machine/MachineError.h"
#include "platform/processes/ProcessStart.h"
#include "testbench/TestRun.h"
#include "tests/support/MachinePrograms.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestMachine.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace {

using Lines = std::vector<std::string>;

const std::string kPlugin = "[1]\nName=Tool\nAction1=file|delete|C:\\Data\\*.tmp|-\n"
                            "Action2=file|delete|C:\\Data\\b.log|-\n";

// A fresh machine with three files, the process's current machine while it lives.
struct Twin {
    explicit Twin(const std::string& plugin = kPlugin) {
        platform::Machine::setCurrent(platform::Machine::open(temp.path() / "machine"));
        put("C:\\Data\\a.tmp", "12345");
        put("C:\\Data\\b.log", "123");
        put("C:\\Data\\keep.txt", "k");
        put("C:\\Temp\\act.ini", plugin);
    }
    ~Twin() { platform::Machine::setCurrent(nullptr); }
    platform::Machine& machine() { return platform::Machine::current(); }
    void put(const std::string& path, const std::string& bytes) {
        ASSERT_TRUE(machine().files().forceDirectories(path.substr(0, path.rfind('\\'))));
        ASSERT_TRUE(machine().files().writeFile(path, bytes));
    }
    bool exists(const std::string& path) { return machine().files().fileExists(path); }
    TTestRunResult run(TTestRun& run, Lines& lines) {
        return run.run(
            [](TMagicCleaner& engine, int32_t& code) {
                return engine.ReadActionInfo(code, "C:\\Temp\\act.ini", "1");
            },
            [&](const std::string& line) { lines.push_back(line); });
    }
    TTestRunResult run(TTestRunMode mode, Lines& lines) {
        TTestRunOptions options;
        options.mode = mode;
        options.changes = true;
        TTestRun testRun(machine(), options);
        return run(testRun, lines);
    }
    test_support::TempFolder temp{"tralvine-testrun"};
};

// What stays of a run: its result, its lines, and which files are still there.
struct Outcome {
    TTestRunResult result;
    Lines lines;
    std::vector<bool> left; // a.tmp, b.log, keep.txt
};

Outcome RunOnFreshMachine(TTestRunMode mode) {
    Twin twin;
    Outcome outcome;
    outcome.result = twin.run(mode, outcome.lines);
    for (const char* path : {"C:\\Data\\a.tmp", "C:\\Data\\b.log", "C:\\Data\\keep.txt"})
        outcome.left.push_back(twin.exists(path));
    return outcome;
}

TEST(TestRun, ModesChangeWhatTheyPromise) {
    const Outcome s = RunOnFreshMachine(TTestRunMode::Simulated);
    const Outcome r = RunOnFreshMachine(TTestRunMode::Real);
    const Outcome p = RunOnFreshMachine(TTestRunMode::Preview);

    for (const Outcome* outcome : {&s, &r, &p})
        EXPECT_EQ(outcome->result.outcome, TTestRunOutcome::Succeeded);
    EXPECT_EQ(s.lines.front(), "START");
    EXPECT_EQ(s.lines.back(), "ENDE");
    EXPECT_EQ(s.left, (std::vector<bool>{true, true, true}));
    EXPECT_EQ(p.left, (std::vector<bool>{true, true, true}));
    EXPECT_EQ(r.left, (std::vector<bool>{false, false, true}));

    // The preview says and counts what the real run does.
    EXPECT_EQ(p.lines, r.lines);
    EXPECT_EQ(r.result.totals.all.files, 2u);
    EXPECT_EQ(p.result.totals.all.files, 2u);
    EXPECT_EQ(p.result.totals.all.bytes, 8u);
    EXPECT_EQ(r.result.changes.size(), 2u);
    EXPECT_EQ(p.result.changes.size(), 2u);
    EXPECT_TRUE(s.result.changes.empty());
}

TEST(TestRun, ARealRunRefusesAMachineThatIsNotCurrent) {
    test_support::TestMachine other;
    Twin current;
    TTestRunOptions options;
    options.mode = TTestRunMode::Real;
    TTestRun run(other.machine(), options);
    Lines lines;
    EXPECT_THROW(current.run(run, lines), platform::EMachineError);
    EXPECT_TRUE(lines.empty());
}

TEST(TestRun, ACancelStopsBeforeTheNextAction) {
    Twin twin;
    TTestRunOptions options;
    options.mode = TTestRunMode::Real;
    TTestRun run(twin.machine(), options);
    // The front end's handling of a click during the first action.
    run.bindEngine = [&run](TMagicCleaner& engine) {
        engine.OnAfterAction = [&run](const std::string&, TActionTyp) { run.cancel(); };
    };
    Lines lines;
    const TTestRunResult result = twin.run(run, lines);
    EXPECT_EQ(result.outcome, TTestRunOutcome::Failed);
    EXPECT_FALSE(twin.exists("C:\\Data\\a.tmp"));
    EXPECT_TRUE(twin.exists("C:\\Data\\b.log"));
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Abbruch durch Nutzer"), lines.end());
}

// The machine's running programs: a preview finds and names what the real run ends, and ends
// none of them.
TEST(TestRun, APreviewSaysWhatTheRealRunEndsAndEndsNothing) {
    Twin twin("[1]\nName=Tool\nAction1=proc|kill|FILENAME|sleeper.exe\n");
    test_support::InstallHostProgram(twin.machine(), "C:\\Tools\\sleeper.exe", "sleep");
    test_support::MachineProcessGuard guard{twin.machine()};
    auto sleeper = platform::CreateMachineProcess(twin.machine(), "C:\\Tools\\sleeper.exe 60",
                                                  platform::ProcessLifetime::Child);
    ASSERT_TRUE(sleeper);

    Lines previewLines, realLines;
    twin.run(TTestRunMode::Preview, previewLines);
    EXPECT_EQ(sleeper->wait(200), platform::WAIT_TIMEOUT);
    twin.run(TTestRunMode::Real, realLines);
    EXPECT_EQ(sleeper->wait(5000), platform::WAIT_OBJECT_0);
    EXPECT_EQ(previewLines, realLines);
    EXPECT_NE(std::find(realLines.begin(), realLines.end(),
                        "Aktion Prozess: ProcessKill SUCCESS sleeper.exe"),
              realLines.end());
}

} // namespace
