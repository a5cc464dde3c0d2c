// tralvine-plugin vars: the global path variables of a machine, one NAME=VALUE line each.
#include "cli/commands/Dispatch.h"
#include "common/StringList.h"
#include "tests/support/TempFolder.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sstream>

namespace {

namespace fs = std::filesystem;

// A temporary folder that names the machines inside it.
class TempDir {
public:
    // Joins `name` onto the temporary folder's path and returns it as a string, so a test can pass
    // `temp / "win10"` straight to the command as a machine folder.
    std::string operator/(const std::string& name) const { return (temp_.path() / name).string(); }

private:
    test_support::TempFolder temp_{"tralvine-vars"};
};

// The outcome of one in-process run; `status` keeps -1 until RunTralvinePlugin returns.
struct Result {
    int status = -1;
    std::string out;
    std::string err;
};

// Runs the command dispatcher in this process with string streams in place of stdout and stderr,
// then copies both streams' text once the call has returned.
Result RunCli(const std::vector<std::string>& args) {
    std::ostringstream out;
    std::ostringstream err;
    Result r;
    r.status = cli::RunTralvinePlugin(args, out, err);
    r.out = out.str();
    r.err = err.str();
    return r;
}

// Loads the printed NAME=VALUE lines into a TStringList, so the checks can use Names, Values and
// IndexOfName on them.
TStringList OutputLines(const std::string& out) {
    TStringList lines;
    lines.SetText(out);
    return lines;
}

} // namespace

TEST(VarsCommand, PrintsTheSortedVariablesOfTheMachine) {
    TempDir temp;
    ASSERT_EQ(RunCli({"machine", "init", temp / "win10"}).status, 0);
    const Result r = RunCli({"vars", "--machine", temp / "win10"});
    ASSERT_EQ(r.status, 0) << r.err;
    const TStringList lines = OutputLines(r.out);
    // A Windows 10 machine is expected to define more than 60 variables.
    ASSERT_GT(lines.Count(), 60);
    for (int i = 0; i < lines.Count(); ++i) {
        const std::string name = lines.Names(i);
        // Each name must be wrapped in percent signs with at least one character between them, so
        // "%%" alone fails.
        EXPECT_TRUE(name.size() > 2 && name.front() == '%' && name.back() == '%') << lines[i];
        if (i > 0) {
            // A strictly negative comparison with the line before means the list is in order and
            // holds no name twice.
            EXPECT_LT(lines.CompareStrings(lines[i - 1], lines[i]), 0) << lines[i];
        }
    }
    EXPECT_EQ(lines.Values("%WINDIR%"), "C:\\Windows");
    EXPECT_EQ(lines.Values("%OWN%"), "C:\\Program Files\\Tralvine");
    EXPECT_EQ(lines.Values("%DOWNLOADS%"), "C:\\Users\\User\\Downloads");
    EXPECT_NE(lines.IndexOfName("%OPERAEXE%"), -1); // empty values are listed too
}

TEST(VarsCommand, FollowsTheMachinesWindowsVersion) {
    TempDir temp;
    ASSERT_EQ(RunCli({"machine", "init", temp / "xp", "--os", "winxp"}).status, 0);
    const Result r = RunCli({"vars", "--machine", temp / "xp"});
    ASSERT_EQ(r.status, 0) << r.err;
    const TStringList lines = OutputLines(r.out);
    EXPECT_EQ(lines.Values("%WINDIR%"), "C:\\WINDOWS");
    EXPECT_EQ(lines.Values("%APPDATA%"), "C:\\Documents and Settings\\User\\Application Data");
    // The XP layout has no %DOWNLOADS% variable, so the line is missing rather than printed empty.
    EXPECT_EQ(lines.IndexOfName("%DOWNLOADS%"), -1);
}

TEST(VarsCommand, UsageErrors) {
    TempDir temp;
    for (const std::vector<std::string>& args : {std::vector<std::string>{"vars", "extra"},
                                                 {"vars", "--machine"},
                                                 {"vars", "--machine", temp / "m", "--unknown"}}) {
        const Result r = RunCli(args);
        // Each case must exit with 64, print nothing on stdout and explain itself on stderr; the
        // folder "m" was never initialised, but the test expects 64 for the unknown option all the
        // same.
        EXPECT_EQ(r.status, 64) << args.back();
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err, "");
    }
}
