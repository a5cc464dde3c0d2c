// tralvine-plugin COMMAND --help: the usage of that one command on standard output, exit 0,
// wherever the option stands and whatever else the line holds; nothing runs.
#include "tests/cli/support/CliProcess.h"
#include "tests/support/TempFolder.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace {

TEST(Usage, EveryCommandPrintsItsOwnUsage) {
    test_support::TempFolder temp("tralvine-usage");
    const std::string notAMachine = (temp.path() / "nowhere").string();
    // Each case holds the arguments, a line from that command's own usage, and a line from another
    // command's usage that must not appear.
    const struct {
        std::vector<std::string> args;
        const char* shows;
        const char* notShown;
    } cases[] = {
        {{"run", "--help"}, "  run FILE [--machine DIR]", "  reg add"},
        {{"run", "missing.sig", "--real", "-h", "--machine", notAMachine}, "--summary", "lint"},
        {{"lint", "--help"}, "  lint FILE|DIR...", "  run FILE"},
        {{"machine", "--help"}, "  machine init DIR", "  sc query"},
        {{"machine", "info", "--help"}, "  machine path DIR WINPATH", "  vars"},
        {{"reg", "query", "/?"}, "  reg query KEY", "  machine init"},
        {{"sc", "--help"}, "  sc qc NAME", "  reg add"},
        {{"vars", "--help"}, "  vars [--machine DIR]", "  run FILE"},
        {{"import", "--help"}, "  import winapp2 FILE --out DIR", "  lint"},
        {{"ps", "--help"}, "  ps [--hash]", "  fingerprint"},
        {{"fingerprint", "-h"}, "  fingerprint WINPATH...", "  ps [--hash]"},
    };
    // One case puts -h after a missing file, --real and a machine folder. The help still wins, and
    // the folder is never created, as checked after the loop.
    for (const auto& c : cases) {
        // args[1] is read without a check, which works because every case has at least two
        // arguments.
        SCOPED_TRACE(c.args.front() + " " + c.args[1]);
        const cli_testing::CliResult r = cli_testing::RunCli(temp.path(), c.args);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        EXPECT_TRUE(r.out.starts_with("Usage:\n")) << r.out;
        EXPECT_NE(r.out.find(c.shows), std::string::npos) << r.out;
        EXPECT_EQ(r.out.find(c.notShown), std::string::npos) << r.out;
    }
    EXPECT_FALSE(std::filesystem::exists(notAMachine));

    // The top-level help lists every command and tells how to ask for its own usage.
    const cli_testing::CliResult whole = cli_testing::RunCli(temp.path(), {"--help"});
    EXPECT_EQ(whole.status, 0);
    for (const char* command :
         {"  machine init", "  reg add", "  sc query", "  run FILE", "  lint FILE", "  vars",
          "  import winapp2", "  ps", "  fingerprint", "COMMAND --help"})
        EXPECT_NE(whole.out.find(command), std::string::npos) << command;
}

} // namespace
