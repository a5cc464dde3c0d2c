// tralvine-plugin lint: findings in the compilers' form or as JSON, exit statuses, folders,
// --fix in place and the checks against a machine.
#include "tests/cli/support/CliProcess.h"
#include "tests/support/TempFolder.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using cli_testing::RunCli;

const std::string Head = "[1]\nName=Test\nUID=\nID={6F9619FF-8B86-D011-B42D-00C04FC964FF}\n";

class LintCommand : public ::testing::Test {
protected:
    std::string write(const std::string& name, const std::string& text) {
        const fs::path path = temp.path() / name;
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << cli_testing::PluginFileBytes(text);
        return path.string();
    }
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
    const std::string unresolved = write(
        "b.sig", Head + "Var1=HKCU|Software\\Nirgends|Pfad\nAction1=file|delete|%1%\\*.tmp|-\n");
    const auto missing = RunCli(temp.path(), {"lint", unresolved, "--machine", machine});
    EXPECT_EQ(missing.status, 0) << missing.err;
    EXPECT_NE(missing.out.find(":5:6: warning: [1] Var1: Var1 wird auf dieser Maschine leer"),
              std::string::npos)
        << missing.out;
    EXPECT_NE(missing.out.find("[var-machine-unresolved]"), std::string::npos) << missing.out;
    const std::string resolved =
        write("c.sig", Head + "Var1=%APPDATA%\\Foo\nAction1=file|delete|%1%\\*.tmp|-\n");
    EXPECT_EQ(RunCli(temp.path(), {"lint", resolved, "--machine", machine}).out, "");
}

} // namespace
