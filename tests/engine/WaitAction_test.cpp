// The wait executor: half-second pauses with the front end's messages processed after each, in
// a simulation as well, and the answers for a missing or unreadable number of seconds.
#include "engine/actions/WaitAction.h"
#include "platform/machine/MessagePump.h"
#include "tests/engine/support/CurrentTestMachine.h"
#include "tests/engine/support/EngineTestMachine.h"

#include <chrono>
#include <gtest/gtest.h>

namespace {

using engine_testing::LogCapture;
using engine_testing::RunLine;
using Lines = std::vector<std::string>;

// Counts every message-processing call through the hook. TearDown resets it because the lambda
// captures this fixture.
class WaitAction : public ::testing::Test {
protected:
    void SetUp() override {
        platform::setProcessMessagesHook([this] { ++pumped; });
    }
    void TearDown() override { platform::setProcessMessagesHook({}); }
    Lines executorLines() const { return Lines(log.lines.begin() + 1, log.lines.end() - 1); }

    engine_testing::EngineTestMachine test;
    TMagicCleaner engine{test.machine()};
    LogCapture log{engine};
    int pumped = 0;
};

TEST_F(WaitAction, PausesAndProcessesMessagesEveryHalfSecondAlsoInASimulation) {
    for (bool report : {false, true}) {
        SCOPED_TRACE(report ? "simulated" : "real");
        engine.SetReport(report);
        log.lines.clear();
        pumped = 0;
        const auto start = std::chrono::steady_clock::now();
        // The padded " 1 " reads as one second: two half-second pauses, each followed by one
        // message-processing call, so pumped is 2 whether real or simulated.
        EXPECT_TRUE(RunLine(engine, "wait| 1 "));
        EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1000));
        EXPECT_EQ(pumped, 2);
        EXPECT_EQ(executorLines(), (Lines{"WaitAction: Start", "WaitAction: Waiting for 1 seconds",
                                          "WaitAction: END"}));
    }
}

// An unreadable number reads as 0 and a negative one is logged as given; neither pauses, so pumped
// stays 0. A missing parameter returns false but, unlike the service executor, still logs END.
TEST_F(WaitAction, NoNumberOfSecondsMeansNoPause) {
    const struct {
        const char* line;
        bool result;
        Lines lines;
    } cases[] = {
        {"wait|x",
         true,
         {"WaitAction: Start", "WaitAction: Waiting for 0 seconds", "WaitAction: END"}},
        {"wait|-3",
         true,
         {"WaitAction: Start", "WaitAction: Waiting for -3 seconds", "WaitAction: END"}},
        {"wait",
         false,
         {"WaitAction: Start", "WaitAction: error not enough params", "WaitAction: END"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        log.lines.clear();
        EXPECT_EQ(RunLine(engine, c.line), c.result);
        EXPECT_EQ(executorLines(), c.lines);
    }
    EXPECT_EQ(pumped, 0);
}

} // namespace
