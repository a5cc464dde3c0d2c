// tralvine-plugin lint: findings in the compilers' form or as JSON, exit statuses, folders,
// --fix in place and the checks against a machine.
#include "tests/cli/support/CliProcess.h"
#include "tests/support/TempFolder.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using cli_testing::RunCli;

const std::string Head = "[1]\nName=Test\nUID=\nID={6F9619FF-8B86-D011-B42D-00C04FC964FF}\n";

// Each test gets its own temporary folder; the files written there are passed to the program and
// read back from it.
class LintCommand : public ::testing::Test {
protected:
    // Writes the text through PluginFileBytes, so the file holds those bytes rather than the raw
    // test string. It creates missing parent folders first, so names like "dir/sub/warn.kat" work,
    // and returns the full path, which is also the file name the findings print.
    std::string write(const std::string& name, const std::string& text) {
        const fs::path path = temp.path() / name;
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << cli_testing::PluginFileBytes(text);
        return path.string();
    }
    // Returns the file's bytes unchanged, so a test must compare them with PluginFileBytes of the
    // expected text, not with the text itself.
    std::string read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        return bytes.str();
    }
    test_support::TempFolder temp{"tralvine-lint"};
};

TEST_F(LintCommand, ErrorsInTheCompilersFormAndExitStatusOne) {
    const std::string file = write("bad.sig", Head + "Acton1=file|delete|C:\\x\\*.t|-\n");
    const auto r = RunCli(temp.path(), {"lint", file});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(r.out, file + ":5:1: error: [1] Acton1: Schlüssel „Acton1“ wird von der Engine "
                            "nicht gelesen; gemeint ist wohl „Action1“ [unknown-key]\n");
}

// A folder argument is searched through its subfolders too, so warn.kat two levels down is
// reported, while the Markdown file is not linted. Clean files print nothing, and warnings alone
// leave the status at 0. Column 9 is the first character after "Action1=".
TEST_F(LintCommand, WarningsAloneAndCleanFilesExitZero) {
    const std::string clean = write("dir/clean.sig", Head + "Action1=wait|1\n");
    write("dir/sub/warn.kat",
          "[1]\nName=W\nUID=\nID={7F9619FF-8B86-D011-B42D-00C04FC964FF}\nAction1=ras\n");
    write("dir/notes.md", "Acton1=x\n"); // not a plug-in file
    const auto r = RunCli(temp.path(), {"lint", (temp.path() / "dir").string()});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("warn.kat:5:9: warning: [1] Action1: "), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("clean.sig"), std::string::npos);
    EXPECT_EQ(r.out.find("notes.md"), std::string::npos);
}

// Columns count from 1: "Action1=" fills 8 columns and "wait|" 5 more, so the bad number x is at
// column 14. b.sig is Head alone, whose ID a.sig also has, and that gives the second error. The
// list puts a's finding first.
TEST_F(LintCommand, JsonDocument) {
    const std::string a = write("a.sig", Head + "Action1=wait|x\n");
    const std::string b = write("b.sig", Head);
    const auto r = RunCli(temp.path(), {"lint", a, b, "--format", "json"});
    EXPECT_EQ(r.status, 1);
    const auto document = nlohmann::json::parse(r.out);
    EXPECT_EQ(document["files"], 2);
    EXPECT_EQ(document["errors"], 2); // the wait number, the ID used twice
    const auto& first = document["messages"][0];
    EXPECT_EQ(first["file"], a);
    EXPECT_EQ(first["line"], 5);
    EXPECT_EQ(first["column"], 14);
    EXPECT_EQ(first["severity"], "error");
    EXPECT_EQ(first["id"], "wait-number");
    EXPECT_EQ(document["messages"][1]["id"], "meta-id-duplicate");
}

// Each command line is a usage error, with status 64 and a message on standard error. The four
// cases are: no file, an unknown format, a file that does not exist, and --renumber without --fix.
TEST_F(LintCommand, UsageErrors) {
    const std::string file = write("a.sig", Head);
    for (const std::vector<std::string>& args : {std::vector<std::string>{"lint"},
                                                 {"lint", file, "--format", "xml"},
                                                 {"lint", (temp.path() / "missing.sig").string()},
                                                 {"lint", file, "--renumber"}}) {
        const auto r = RunCli(temp.path(), args);
        EXPECT_EQ(r.status, 64) << args.back();
        EXPECT_FALSE(r.err.empty());
    }
}

// The fix drops the spaces around "=" and the second Action1 line, which leaves Action1 and
// Action3; the missing Action2 is still an error. A second run with --renumber renames Action3 to
// Action2, and with nothing left the status is 0.
TEST_F(LintCommand, FixRewritesTheFileAndReportsWhatIsLeft) {
    const std::string file =
        write("a.sig", Head + "Action1 = wait|1\nAction1=wait|1\nAction3=wait|3\n");
    const auto r = RunCli(temp.path(), {"lint", file, "--fix"});
    EXPECT_EQ(r.status, 1); // the gap stays without --renumber
    EXPECT_NE(r.out.find("[family-gap]"), std::string::npos);
    EXPECT_EQ(read(file), cli_testing::PluginFileBytes(Head + "Action1=wait|1\nAction3=wait|3\n"));
    const auto renumbered = RunCli(temp.path(), {"lint", file, "--fix", "--renumber"});
    EXPECT_EQ(renumbered.status, 0) << renumbered.out;
    EXPECT_EQ(read(file), cli_testing::PluginFileBytes(Head + "Action1=wait|1\nAction2=wait|3\n"));
}

// Without --machine the %OPERA6% variable draws no finding. Against a freshly made machine it
// gives the var-machine-placeholder finding, which still leaves the status at 0.
TEST_F(LintCommand, VariablesThatFindNoFolderOnTheMachine) {
    const std::string file = write("a.sig", Head + "Action1=path|deletepath|%OPERA6%\\Cache\n");
    EXPECT_EQ(RunCli(temp.path(), {"lint", file}).out, "");
    ASSERT_EQ(RunCli(temp.path(), {"machine", "init", (temp.path() / "machine").string()}).status,
              0);
    const auto r =
        RunCli(temp.path(), {"lint", file, "--machine", (temp.path() / "machine").string()});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("[var-machine-placeholder]"), std::string::npos) << r.out;

    // A plug-in variable whose registry value this machine lacks: the engine would stop reading
    // the plug-in; one that resolves says nothing.
    const std::string machine = (temp.path() / "machine").string();
    // Var1 reads HKCU\Software\Nirgends, which the new machine lacks. The warning points at column
    // 6, the first character after "Var1=".
    const std::string unresolved = write(
        "b.sig", Head + "Var1=HKCU|Software\\Nirgends|Pfad\nAction1=file|delete|%1%\\*.tmp|-\n");
    const auto missing = RunCli(temp.path(), {"lint", unresolved, "--machine", machine});
    EXPECT_EQ(missing.status, 0) << missing.err;
    EXPECT_NE(missing.out.find(":5:6: warning: [1] Var1: Var1 wird auf dieser Maschine leer"),
              std::string::npos)
        << missing.out;
    EXPECT_NE(missing.out.find("[var-machine-unresolved]"), std::string::npos) << missing.out;
    // A variable built on %APPDATA% resolves on the machine, so the run prints nothing.
    const std::string resolved =
        write("c.sig", Head + "Var1=%APPDATA%\\Foo\nAction1=file|delete|%1%\\*.tmp|-\n");
    EXPECT_EQ(RunCli(temp.path(), {"lint", resolved, "--machine", machine}).out, "");
}

// b.sig alone gives 0 errors and 2 warnings (see the last check), so a.sig gives 1 error and 1
// warning. Together that is 1 error and 3 warnings in 2 files, because the clean third file is not
// counted. One file takes the singular "Datei", and with no findings nothing at all goes to
// standard error.
TEST_F(LintCommand, ClosingSummaryOnStandardErrorAndNoneWhenClean) {
    const std::string a = write("a.sig", Head + "Action1=wait|x\nAction2=ras\n");
    const std::string b =
        write("b.sig", "[1]\nName=B\nAction1=ras\nAction2=file|delete|C:\\x\\*.*|-\n");
    const std::string clean =
        write("c.sig", "[1]\nName=C\nUID=\nID={7F9619FF-8B86-D011-B42D-00C04FC964FF}\n");
    const auto r = RunCli(temp.path(), {"lint", a, b, clean});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "1 Fehler, 3 Warnungen in 2 Dateien\n");
    const auto quiet = RunCli(temp.path(), {"lint", clean});
    EXPECT_EQ(quiet.status, 0);
    EXPECT_EQ(quiet.err, "");
    EXPECT_EQ(RunCli(temp.path(), {"lint", b}).err, "0 Fehler, 2 Warnungen in 1 Datei\n");
}

// A project's settings file in a parent folder chooses the rules of every file below it; the
// options of the command line come after it.
TEST_F(LintCommand, RulesFromTheOptionsAndFromAProjectSettingsFile) {
    // Both files get this same text. Once host-tweak-simulation is enabled it reports the intern_3
    // action, and the *.* mask triggers file-mask-star-dot-star.
    const std::string text = Head + "Action1=intern_3\nAction2=file|delete|C:\\x\\*.*|-\n";
    const std::string loose = write("loose/a.sig", text);
    const std::string inProject = write("project/plugins/a.sig", text);
    // The settings file sits in project, a parent of project/plugins, and uses CRLF line ends and
    // a comment line starting with ";". It enables every rule matching host-* and turns off the
    // mask rule.
    std::ofstream(temp.path() / "project" / "tralvine-lint.ini")
        << "; rules of this project\r\n[lint]\r\nenable=host-*\r\n"
           "disable=file-mask-star-dot-star\r\n";
    // Returns the tags that appear in the output, always in this fixed order. It runs the program
    // once per tag, so each call runs it twice with the same arguments.
    auto ids = [&](const std::vector<std::string>& args) {
        std::string found;
        for (const char* id : {"[host-tweak-simulation]", "[file-mask-star-dot-star]"})
            if (RunCli(temp.path(), args).out.find(id) != std::string::npos)
                found += id;
        return found;
    };
    EXPECT_EQ(ids({"lint", loose}), "[file-mask-star-dot-star]");
    EXPECT_EQ(ids({"lint", inProject}), "[host-tweak-simulation]");
    // Command-line options alone, without a project file: enable host-tweak-simulation and disable
    // every file-* rule.
    EXPECT_EQ(ids({"lint", loose, "--enable", "host-tweak-simulation", "--disable", "file-*"}),
              "[host-tweak-simulation]");
    // The first --disable uses the "=" form. All three options apply together, so
    // host-tweak-simulation stays on and the mask rule stays off, as in the case above.
    EXPECT_EQ(ids({"lint", loose, "--disable=file-*", "--enable", "host-tweak-simulation",
                   "--disable", "meta-katalog"}),
              "[host-tweak-simulation]"); // each option counts, not only the last
    // An option on the command line overrides the project file, so the mask rule the file disabled
    // comes back.
    EXPECT_EQ(ids({"lint", inProject, "--enable", "file-mask-star-dot-star"}),
              "[host-tweak-simulation][file-mask-star-dot-star]");
    // --list-rules prints one rule per line and marks the rules that stay off unless enabled.
    const std::vector<std::string> rules = RunCli(temp.path(), {"lint", "--list-rules"}).lines();
    EXPECT_NE(std::find(rules.begin(), rules.end(), "file-mask-star-dot-star"), rules.end());
    EXPECT_NE(std::find(rules.begin(), rules.end(), "host-tweak-simulation (off by default)"),
              rules.end());
    // An unknown rule name is a usage error, and the message names the rule.
    const auto unknown = RunCli(temp.path(), {"lint", loose, "--disable", "no-such-rule"});
    EXPECT_EQ(unknown.status, 64);
    EXPECT_NE(unknown.err.find("no-such-rule"), std::string::npos);
}

TEST_F(LintCommand, FixKeepsTheOriginalUnlessAskedNot) {
    const std::string text = Head + "Action1 = wait|1\nAction2=WAIT|1\nAction3=wait|3\n";
    const std::string file = write("a.sig", text);
    EXPECT_EQ(RunCli(temp.path(), {"lint", file, "--fix"}).status, 0);
    EXPECT_EQ(read(file + ".bak"), cli_testing::PluginFileBytes(text));
    EXPECT_EQ(read(file), cli_testing::PluginFileBytes(Head + "Action1=wait|1\nAction2=wait|3\n"));

    // With --no-backup the file is rewritten in place and no .bak is left.
    const std::string other = write("b.sig", text);
    EXPECT_EQ(RunCli(temp.path(), {"lint", other, "--fix", "--no-backup"}).status, 0);
    EXPECT_FALSE(fs::exists(other + ".bak"));
}

TEST_F(LintCommand, DryRunPrintsTheFixesAsAUnifiedDiffAndLeavesTheFile) {
    const std::string text = Head + "Action1 = wait|1\nAction2=WAIT|1\nAction3=wait|3\n";
    const std::string file = write("a.sig", text);
    const auto r = RunCli(temp.path(), {"lint", file, "--fix", "--dry-run"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "--- " + file + "\n+++ " + file +
                         "\n"
                         "@@ -2,6 +2,5 @@\n"
                         " Name=Test\n"
                         " UID=\n"
                         " ID={6F9619FF-8B86-D011-B42D-00C04FC964FF}\n"
                         "-Action1 = wait|1\n"
                         "-Action2=WAIT|1\n"
                         "-Action3=wait|3\n"
                         "+Action1=wait|1\n"
                         "+Action2=wait|3\n");
    EXPECT_EQ(read(file), cli_testing::PluginFileBytes(text));
    EXPECT_FALSE(fs::exists(file + ".bak"));
    EXPECT_EQ(r.err, "0 Fehler, 1 Warnung in 1 Datei\n"); // the repeated line, still there
}

} // namespace
