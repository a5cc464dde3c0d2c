// tralvine-plugin machine ... and the routing of reg ..., run as a separate program on
// machines in temporary folders.
#include "tests/cli/support/CliProcess.h"
#include "tests/support/TempFolder.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <sstream>

namespace {

namespace fs = std::filesystem;

using TempDir = test_support::TempFolder;
using Result = cli_testing::CliResult;

// Runs the program with the scratch folder's path, so tests pass only the arguments.
Result RunCli(const TempDir& scratch, const std::vector<std::string>& args) {
    return cli_testing::RunCli(scratch.path(), args);
}

using cli_testing::ReadAll;

// True when part occurs anywhere in text.
bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// The program runs in scratch_, while machines are made under machines_, which is a separate
// folder.
class MachineCli : public ::testing::Test {
protected:
    Result run(const std::vector<std::string>& args) { return RunCli(scratch_, args); }
    // Only builds the path; the folder is made by machine init, which lets tests check that a
    // failing command left no folder behind.
    std::string dir(const char* name) const { return (machines_.path() / name).string(); }
    TempDir scratch_;
    TempDir machines_;
};

} // namespace

// --help prints the usage to standard output with status 0. With no arguments, standard error gets
// at least the machine init line and the status is 64.
TEST_F(MachineCli, HelpListsEveryCommand) {
    Result help = run({"--help"});
    EXPECT_EQ(help.status, 0);
    for (const char* command : {"machine init DIR", "machine info DIR", "machine set DIR",
                                "machine path DIR WINPATH", "reg add", "reg delete", "reg query"})
        EXPECT_TRUE(Contains(help.out, command)) << command;

    Result none = run({});
    EXPECT_EQ(none.status, 64);
    EXPECT_TRUE(Contains(none.err, "machine init DIR"));
}

// m exists, so commands that need a machine can fail only on their arguments. Each case must exit
// 64 with a message: an unknown command or subcommand, a missing folder, an unknown or missing
// --os value, an extra argument or option, set with nothing to change, both elevation options, or
// path without a Windows path.
TEST_F(MachineCli, UsageErrorsExit64WithAMessage) {
    const std::string m = dir("m");
    ASSERT_EQ(run({"machine", "init", m}).status, 0);
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"frobnicate"},
             {"machine"},
             {"machine", "explode", m},
             {"machine", "init"},
             {"machine", "init", dir("n"), "--os", "win12"},
             {"machine", "init", dir("n"), "--os"},
             {"machine", "info", m, "extra"},
             {"machine", "info", m, "--verbose"},
             {"machine", "set", m},
             {"machine", "set", m, "--elevated", "--not-elevated"},
             {"machine", "path", m},
         }) {
        Result r = run(args);
        EXPECT_EQ(r.status, 64) << args.back();
        EXPECT_FALSE(r.err.empty()) << args.back();
    }
    // The two init cases with a bad or missing --os fail without creating n.
    EXPECT_FALSE(fs::exists(dir("n")));
}

// --user names the profile folder, which lies under Documents and Settings for winxp, and
// --elevated is stored in machine.ini.
TEST_F(MachineCli, InitCreatesAMachineOnce) {
    const std::string m = dir("xp");
    Result init = run({"machine", "init", m, "--os", "winxp", "--user", "bob", "--elevated"});
    ASSERT_EQ(init.status, 0) << init.err;
    EXPECT_TRUE(Contains(init.out, "winxp"));
    EXPECT_TRUE(fs::is_directory(fs::path(m) / "drive_c" / "Documents and Settings" / "bob"));
    EXPECT_TRUE(Contains(ReadAll(fs::path(m) / "machine.ini"), "Elevated=1"));

    // A second init on an existing machine is a failure of the command (status 1), not a usage
    // error.
    Result again = run({"machine", "init", m});
    EXPECT_EQ(again.status, 1);
    EXPECT_TRUE(Contains(again.err, "exists"));

    // A folder with a user's files is never adopted.
    const std::string used = dir("used");
    fs::create_directories(fs::path(used) / "drive_c");
    std::ofstream(fs::path(used) / "drive_c" / "letter.txt") << "mine";
    // A folder that already holds a file is refused, and no machine.ini is added to it.
    Result adopted = run({"machine", "init", used});
    EXPECT_EQ(adopted.status, 1);
    EXPECT_TRUE(Contains(adopted.err, "is not empty")) << adopted.err;
    EXPECT_FALSE(fs::exists(fs::path(used) / "machine.ini"));
}

// A fresh win7 machine has a user named User who is not elevated. The expected lines include the
// padding the output uses to line up its values.
TEST_F(MachineCli, InfoShowsTheVersionRecordAndToken) {
    const std::string m = dir("m");
    ASSERT_EQ(run({"machine", "init", m, "--os", "win7"}).status, 0);
    Result info = run({"machine", "info", m});
    ASSERT_EQ(info.status, 0) << info.err;
    for (const char* line :
         {"Profile:        win7 (Windows 7 Professional)", "Version:        6.1.7601",
          "Platform id:    2 (NT)", "Service pack:   \"Service Pack 1\" (major 1, minor 0)",
          "Product type:   1 (workstation)", "Architecture:   x64", "Elevated:       no",
          "Admin group:    member", "Admin member:   false", "User:           User ("})
        EXPECT_TRUE(Contains(info.out, line)) << line << "\n" << info.out;

    // A folder that is not a machine gives status 1 and a message suggesting the init command for
    // that folder.
    Result missing = run({"machine", "info", dir("none")});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err, "tralvine-plugin: " + dir("none") +
                               ": not a machine; make one with: tralvine-plugin machine init " +
                               dir("none") + "\n");
    EXPECT_FALSE(fs::exists(dir("none"))); // asking never creates a machine
}

// set changes an existing machine, and win2003 gives product type 3. --not-elevated switches back,
// and set on a folder that is not a machine fails with status 1.
TEST_F(MachineCli, SetChangesVersionAndToken) {
    const std::string m = dir("m");
    ASSERT_EQ(run({"machine", "init", m}).status, 0);
    Result set = run({"machine", "set", m, "--os", "win2003", "--elevated"});
    ASSERT_EQ(set.status, 0) << set.err;
    Result info = run({"machine", "info", m});
    EXPECT_TRUE(Contains(info.out, "Version:        5.2.3790"));
    EXPECT_TRUE(Contains(info.out, "Product type:   3 (server)"));
    EXPECT_TRUE(Contains(info.out, "Elevated:       yes"));
    ASSERT_EQ(run({"machine", "set", m, "--not-elevated"}).status, 0);
    EXPECT_TRUE(Contains(run({"machine", "info", m}).out, "Elevated:       no"));
    EXPECT_EQ(run({"machine", "set", dir("none"), "--elevated"}).status, 1);
}

TEST_F(MachineCli, PathPrintsTheHostPathOrTheWindowsError) {
    const std::string m = dir("m");
    ASSERT_EQ(run({"machine", "init", m}).status, 0);
    // fs::canonical makes the expected path comparable with the program's output as a string;
    // System32 exists after init, so canonical finds it.
    const fs::path system32 = fs::canonical(fs::path(m) / "drive_c" / "Windows" / "System32");
    Result exact = run({"machine", "path", m, "C:\\Windows\\System32"});
    ASSERT_EQ(exact.status, 0) << exact.err;
    EXPECT_EQ(exact.out, system32.string() + "\n");
    // Other letter case, "/" separators, a new last name.
    Result other = run({"machine", "path", m, "c:/WINDOWS/system32/new.dll"});
    ASSERT_EQ(other.status, 0) << other.err;
    EXPECT_EQ(other.out, (system32 / "new.dll").string() + "\n");

    // ".." stops at the drive root: no Windows path leads out of the machine.
    Result up = run({"machine", "path", m, "C:\\Windows\\..\\..\\..\\.."});
    ASSERT_EQ(up.status, 0) << up.err;
    EXPECT_EQ(up.out, fs::canonical(fs::path(m) / "drive_c").string() + "\n");

    // A new last name is accepted (new.dll above), but a missing folder before it gives the
    // Windows "path not found" text and status 1.
    Result missing = run({"machine", "path", m, "C:\\No\\Such\\file.txt"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err, "tralvine-plugin: The system cannot find the path specified.\n");
    // A UNC path has no place on the machine's drive and gives the network error instead.
    Result unc = run({"machine", "path", m, "\\\\server\\share\\x"});
    EXPECT_EQ(unc.status, 1);
    EXPECT_EQ(unc.err, "tralvine-plugin: The network path was not found.\n");
}

namespace {
// Points TRALVINE_MACHINE somewhere for one test.
class MachineVariable {
public:
    // Keeps any value the variable already had before overwriting it. The destructor puts that
    // value back, or unsets the variable when there was none, so the environment after the test is
    // as it was before.
    explicit MachineVariable(const std::string& folder) {
        if (const char* old = std::getenv("TRALVINE_MACHINE"))
            old_ = old;
        setenv("TRALVINE_MACHINE", folder.c_str(), 1);
    }
    ~MachineVariable() {
        if (old_)
            setenv("TRALVINE_MACHINE", old_->c_str(), 1);
        else
            unsetenv("TRALVINE_MACHINE");
    }

private:
    // Empty when the variable was not set.
    std::optional<std::string> old_;
};

// The key whose CurrentBuild value tells the machines apart: 7601 on the win7 machine and 19045 on
// the one made without --os.
const std::string kVersionKey = "HKLM\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion";
} // namespace

TEST_F(MachineCli, RegActsOnTheChosenMachineWithFullRights) {
    const std::string win10 = dir("win10");
    const std::string win7 = dir("win7");
    ASSERT_EQ(run({"machine", "init", win10}).status, 0);
    ASSERT_EQ(run({"machine", "init", win7, "--os", "win7"}).status, 0);
    // Until the end of the test the program sees TRALVINE_MACHINE pointing at win7, so reg without
    // --machine reads that machine.
    MachineVariable variable(win7);

    Result fromVariable = run({"reg", "query", kVersionKey, "/v", "CurrentBuild"});
    ASSERT_EQ(fromVariable.status, 0) << fromVariable.err;
    EXPECT_TRUE(Contains(fromVariable.out, "7601"));
    // --machine wins, wherever it stands.
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"reg", "--machine", win10, "query", kVersionKey, "/v", "CurrentBuild"},
             {"reg", "query", kVersionKey, "/v", "CurrentBuild", "--machine=" + win10}}) {
        Result r = run(args);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(Contains(r.out, "19045")) << r.out;
    }
    // The machine's user is not elevated; the tool writes HKLM all the same.
    Result add = run(
        {"reg", "add", "HKLM\\SOFTWARE\\Tralvine", "/v", "x", "/d", "y", "/f", "--machine", win10});
    EXPECT_EQ(add.status, 0) << add.err;
    // --machine as the last argument has no folder after it, which is a usage error.
    Result missingValue = run({"reg", "query", kVersionKey, "--machine"});
    EXPECT_EQ(missingValue.status, 64);
}
