// The process executor on a fresh machine with copies of host programs running: kill by file
// name, full path and fingerprint (every match, any case), simulation, create with and without
// waiting, the errors of malformed lines, and that no process outside the machine is reached.
#include "engine/actions/ProcessAction.h"
#include "platform/errors/WinError.h"
#include "platform/processes/ProcessStart.h"
#include "tests/engine/support/CurrentTestMachine.h"
#include "tests/engine/support/EngineTestMachine.h"
#include "tests/support/MachinePrograms.h"

#include <algorithm>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using engine_testing::LogCapture;
using engine_testing::RunLine;
using test_support::MachineProcessIds;
using Lines = std::vector<std::string>;

// Each test gets a fresh machine with copies of host programs at machine paths: sleep three times,
// two of them named alike except for case and folder, plus tail and sh.
class ProcessActions : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* path :
             {"C:\\Tools\\sleeper.exe", "C:\\Other\\SLEEPER.EXE", "C:\\Tools\\napper.exe"})
            test_support::InstallHostProgram(machine(), path, "sleep");
        test_support::InstallHostProgram(machine(), "C:\\Tools\\follower.exe", "tail");
        test_support::InstallHostProgram(machine(), "C:\\Tools\\shell.exe", "sh");
    }
    platform::Machine& machine() { return test.machine(); }
    // Starts a detached process, so the test goes on while it runs.
    void start(const std::string& commandLine) {
        ASSERT_TRUE(platform::CreateMachineProcess(machine(), commandLine,
                                                   platform::ProcessLifetime::Detached))
            << commandLine;
    }
    // How many processes of this machine run the program at this machine path.
    std::size_t running(const std::string& path) {
        return MachineProcessIds(machine(), path).size();
    }
    // The executor's own lines, without the dispatcher's first and last.
    Lines executorLines() const { return Lines(log.lines.begin() + 1, log.lines.end() - 1); }

    engine_testing::EngineTestMachine test;
    test_support::MachineProcessGuard guard{test.machine()};
    TMagicCleaner engine{test.machine()};
    LogCapture log{engine};
};

TEST_F(ProcessActions, KillByFileNameEndsEveryMatchWhateverItsCase) {
    start("C:\\Tools\\sleeper.exe 60");
    start("C:\\Tools\\sleeper.exe 60");
    start("C:\\Other\\SLEEPER.EXE 60");
    start("C:\\Tools\\napper.exe 60");
    // Mixed-case Sleeper.exe ends all three sleeper copies in both folders; napper.exe runs the
    // same host program under another name and survives, so names are compared, not programs.
    EXPECT_TRUE(RunLine(engine, "proc|KILL|filename|Sleeper.exe"));
    EXPECT_EQ(running("C:\\Tools\\sleeper.exe") + running("C:\\Other\\SLEEPER.EXE"), 0u);
    EXPECT_EQ(running("C:\\Tools\\napper.exe"), 1u);
    Lines lines = executorLines();
    // Kill order is not fixed, so only the SUCCESS lines between the two header traces and ENDE
    // are sorted, and byte order puts SLEEPER.EXE first. The FILENAME trace ends in a blank.
    std::sort(lines.begin() + 2, lines.end() - 1);
    EXPECT_EQ(
        lines,
        (Lines{"Aktion Prozess: START", "Aktion Prozess: ProcessKill Recognition by FILENAME ",
               "Aktion Prozess: ProcessKill SUCCESS SLEEPER.EXE",
               "Aktion Prozess: ProcessKill SUCCESS sleeper.exe",
               "Aktion Prozess: ProcessKill SUCCESS sleeper.exe", "Aktion Prozess: ENDE"}));
}

TEST_F(ProcessActions, KillByFullPathComparesThePathAsAFileName) {
    start("C:\\Tools\\sleeper.exe 60");
    start("C:\\Other\\SLEEPER.EXE 60");
    // The whole path is compared ignoring case, so the same name in another folder survives; the
    // success line shows the path as the process was started.
    EXPECT_TRUE(RunLine(engine, "proc|kill|FULLPATH|c:\\tools\\SLEEPER.EXE"));
    EXPECT_EQ(running("C:\\Tools\\sleeper.exe"), 0u);
    EXPECT_EQ(running("C:\\Other\\SLEEPER.EXE"), 1u);
    EXPECT_EQ(executorLines(), (Lines{"Aktion Prozess: START",
                                      "Aktion Prozess: ProcessKill Recognition by FULLPATHNAME",
                                      "Aktion Prozess: ProcessKill SUCCESS C:\\Tools\\sleeper.exe",
                                      "Aktion Prozess: ENDE"}));
}

TEST_F(ProcessActions, KillByHashMatchesTheFingerprintInEitherCase) {
    start("C:\\Tools\\sleeper.exe 60");
    start("C:\\Tools\\follower.exe -f /dev/null");
    std::string error;
    std::string print = engine.FileFingerprint("C:\\Tools\\sleeper.exe", error);
    ASSERT_EQ(error, "");
    // Upper-cased, so the match must ignore case.
    std::transform(print.begin(), print.end(), print.begin(), ::toupper);
    EXPECT_TRUE(RunLine(engine, "proc|kill|hash|" + print));
    EXPECT_EQ(running("C:\\Tools\\sleeper.exe"), 0u);
    // follower runs another program, so its fingerprint differs and it keeps running.
    EXPECT_EQ(running("C:\\Tools\\follower.exe"), 1u);
    EXPECT_EQ(executorLines(),
              (Lines{"Aktion Prozess: START", "Aktion Prozess: ProcessKill Recognition by HASH",
                     "Aktion Prozess: ProcessKill SUCCESS C:\\Tools\\sleeper.exe",
                     "Aktion Prozess: ENDE"}));
}

TEST_F(ProcessActions, SimulationNamesWhatItWouldDoAndDoesNothing) {
    start("C:\\Tools\\sleeper.exe 60");
    engine.SetReport(true);
    EXPECT_TRUE(RunLine(engine, "proc|kill|FILENAME|sleeper.exe"));
    EXPECT_TRUE(RunLine(engine, "proc|kill|FULLPATH|C:\\Tools\\sleeper.exe"));
    EXPECT_TRUE(RunLine(engine, "proc|createandwait|C:\\Tools\\napper.exe 60"));
    // Neither the kill nor the start happened in Report mode.
    EXPECT_EQ(running("C:\\Tools\\sleeper.exe"), 1u);
    EXPECT_EQ(running("C:\\Tools\\napper.exe"), 0u);
    // Keeps only the report lines by dropping every trace, whose text starts with Aktion or
    // AkTION.
    const Lines logged = [&] {
        Lines l;
        for (const auto& line : log.lines)
            if (!line.starts_with("Aktion") && !line.starts_with("AkTION"))
                l.push_back(line);
        return l;
    }();
    EXPECT_EQ(logged, (Lines{"Beende Prozess sleeper.exe", "Beende Prozess C:\\Tools\\sleeper.exe",
                             "Starte Prozess C:\\Tools\\napper.exe 60"}));
}

TEST_F(ProcessActions, NoMatchIsSuccessWithTracesOnly) {
    // No process of that name: still true, and no error line.
    EXPECT_TRUE(RunLine(engine, "proc|kill|FILENAME|notepad.exe"));
    EXPECT_EQ(executorLines(), (Lines{"Aktion Prozess: START",
                                      "Aktion Prozess: ProcessKill Recognition by FILENAME ",
                                      "Aktion Prozess: ENDE"}));
}

TEST_F(ProcessActions, CreateStartsAndCreateAndWaitAnswersTheExitCode) {
    EXPECT_TRUE(RunLine(engine, "proc|create|C:\\Tools\\sleeper.exe 60"));
    EXPECT_EQ(running("C:\\Tools\\sleeper.exe"), 1u);
    // createandwait answers true only for exit code 0; a program that cannot start fails the line
    // too.
    EXPECT_TRUE(RunLine(engine, "proc|createandwait|C:\\Tools\\shell.exe -c \"exit 0\""));
    EXPECT_FALSE(RunLine(engine, "proc|createandwait|C:\\Tools\\shell.exe -c \"exit 2\""));
    EXPECT_FALSE(RunLine(engine, "proc|create|C:\\Tools\\missing.exe"));
    // No error line for a program that does not start or fails: only the traces.
    for (const auto& line : log.lines)
        EXPECT_TRUE(line.starts_with("Aktion") || line.starts_with("AkTION")) << line;
    // A command line longer than 511 characters is refused, not cut off.
    EXPECT_FALSE(StartProcess(machine(), "C:\\Tools\\sleeper.exe " + std::string(491, '1'), false));
    EXPECT_TRUE(StartProcess(machine(), "C:\\Tools\\sleeper.exe " + std::string(490, '1'), false));
}

// Missing fields and an unknown recognition type end the executor without its ENDE trace, while an
// unknown action type still logs ENDE; executorLines drops only the dispatcher's first and last
// lines.
TEST_F(ProcessActions, MalformedLines) {
    const struct {
        std::string line;
        Lines expected; // the executor's lines
    } cases[] = {
        {"proc|kill", {"Aktion Prozess: START", "Aktion Prozess: error not enough params"}},
        {"proc|halt|x",
         {"Aktion Prozess: START", "Aktion Prozess: error unknown actiontypeproc|halt|x",
          "Aktion Prozess: ENDE"}},
        {"proc|kill|NAME|x",
         {"Aktion Prozess: START", "Aktion Prozess: error unknown RecognitionTypeNAME"}},
        {"proc|kill|FILENAME",
         {"Aktion Prozess: START", "Aktion Prozess: error not enough params"}},
    };
    for (const auto& c : cases) {
        log.lines.clear();
        EXPECT_FALSE(RunLine(engine, c.line)) << c.line;
        EXPECT_EQ(executorLines(), c.expected) << c.line;
    }
}

TEST_F(ProcessActions, ProcessesOutsideTheMachineAreNeverEnded) {
    // A real sleep process started outside the machine.
    const pid_t outside = fork();
    if (outside == 0) {
        execl("/bin/sleep", "sleep", "60", nullptr);
        // Only reached when exec fails.
        _exit(127);
    }
    ASSERT_GT(outside, 0);
    // Neither the file name nor the host path finds it, and both lines still succeed.
    EXPECT_TRUE(RunLine(engine, "proc|kill|FILENAME|sleep"));
    EXPECT_TRUE(RunLine(engine, "proc|kill|FULLPATH|/bin/sleep"));
    std::string error;
    // Killing it by its host process id is refused with this error text.
    EXPECT_FALSE(KillProcessById(machine(), static_cast<uint32_t>(outside), error));
    EXPECT_EQ(error, "The parameter is incorrect.");
    // Signal 0 only checks that the process still exists.
    EXPECT_EQ(kill(outside, 0), 0); // still running
    // Ends and reaps it so no process outlives the test.
    kill(outside, SIGKILL);
    waitpid(outside, nullptr, 0);
}

} // namespace
