// The registry actions end to end through the program on fresh machines: `run --real` with
// reg and regex lines and its printed lines, backups with --backup-dir, an error that ends a
// run, and `reg export` / `reg import` with their files and errors; the registry afterwards is
// read with `reg query`.
#include "platform/machine/Machine.h"
#include "tests/cli/support/CliProcess.h"
#include "tests/support/TempFolder.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using cli_testing::CliResult;
using cli_testing::RunCli;
using Lines = std::vector<std::string>;

// Reads the host file's bytes in binary mode, so CR LF line ends are compared exactly as written.
std::string ReadHostFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Each test gets a new machine. Under Vendor\\Tool it holds a DWORD in Cache, a string in Keep and
// two string values on Tool itself.
class RegistryActionsRun : public ::testing::Test {
protected:
    void SetUp() override {
        temp_ = std::make_unique<test_support::TempFolder>("tralvine-regrun");
        scratch = temp_->path();
        machine = (scratch / "machine").string();
        // Opening the folder creates the machine on disk; the returned machine is discarded, so
        // each command line run opens it anew.
        platform::Machine::open(machine); // a fresh machine, not elevated
        for (const char* add : {"HKCU\\Software\\Vendor\\Tool\\Cache /v size /t REG_DWORD /d 7",
                                "HKCU\\Software\\Vendor\\Tool\\Keep /v kept /d yes",
                                "HKCU\\Software\\Vendor\\Tool /v a.log /d 1",
                                "HKCU\\Software\\Vendor\\Tool /v b.txt /d 2"})
            ASSERT_EQ(reg("add " + std::string(add) + " /f").status, 0) << add;
    }
    void TearDown() override { temp_.reset(); }

    // Splits the words at whitespace, so no argument can contain a space, then appends --machine.
    CliResult reg(const std::string& words) {
        std::vector<std::string> args{"reg"};
        std::istringstream in(words);
        for (std::string word; in >> word;)
            args.push_back(word);
        args.insert(args.end(), {"--machine", machine});
        return RunCli(scratch, args);
    }
    // Writes the plug-in with the editor's bytes to test.sig, overwriting the previous test.sig,
    // and runs it against this test's machine.
    CliResult run(const std::string& pluginText, std::vector<std::string> options) {
        const fs::path plugin = scratch / "test.sig";
        std::ofstream(plugin, std::ios::binary) << cli_testing::PluginFileBytes(pluginText);
        std::vector<std::string> args{"run", plugin.string(), "--machine", machine};
        args.insert(args.end(), options.begin(), options.end());
        return RunCli(scratch, args);
    }

    std::unique_ptr<test_support::TempFolder> temp_;
    fs::path scratch;
    std::string machine;
};

// The shared plug-in deletes Tool, writes 42 with type "n" to a key that does not exist yet, and
// deletes every value of a key that does not exist. It also protects Tool\\Keep.
const char* kPlugin = "[1]\n"
                      "Name=Tool\n"
                      "Action1=reg|delkey|HKCU|Software\\Vendor\\Tool\n"
                      "Action2=reg|setvalue|HKCU|Software\\Vendor\\New|Count|n|42\n"
                      "Action3=reg|delvalue|HKCU|Software\\Vendor\\Other|*\n"
                      "Protect1=reg|HKEY_CURRENT_USER\\Software\\Vendor\\Tool\\Keep\n";

} // namespace

// The protected Keep key stops Tool from being removed. Afterwards only Cache is gone, while Tool
// keeps a.log and b.txt and Keep keeps its value. The "n" value is stored as REG_DWORD 0x2a (42).
// Deleting values of the missing Other key neither fails the run nor creates that key.
TEST_F(RegistryActionsRun, RealRunChangesTheRegistryAndPrintsTheEditorsLines) {
    const CliResult result = run(kPlugin, {"--real"});
    EXPECT_EQ(result.status, 0) << result.err;
    const Lines lines = result.lines();
    for (const char* line :
         {"START", "Aktion Registry: type DELKEY",
          "Aktion Registry: Löschen Software\\Vendor\\Tool\\Cache",
          "Geschütztes Objekt: HKEY_CURRENT_USER\\Software\\Vendor\\Tool\\Keep\\",
          "Aktion Registry: Löschen Software\\Vendor\\Tool", "Aktion Registry: Schreibe Wert 42",
          "ENDE"})
        EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << line;

    const CliResult tree = reg("query HKCU\\Software\\Vendor /s");
    EXPECT_EQ(tree.out, "\nHKEY_CURRENT_USER\\Software\\Vendor\n"
                        "\nHKEY_CURRENT_USER\\Software\\Vendor\\New\n"
                        "    Count    REG_DWORD    0x2a\n"
                        "\nHKEY_CURRENT_USER\\Software\\Vendor\\Tool\n"
                        "    a.log    REG_SZ    1\n"
                        "    b.txt    REG_SZ    2\n"
                        "\nHKEY_CURRENT_USER\\Software\\Vendor\\Tool\\Keep\n"
                        "    kept    REG_SZ    yes\n");
}

// Without --real the run is simulated: even with a backup folder given, the query output before
// and after the run is identical.
TEST_F(RegistryActionsRun, SimulatedRunChangesNothing) {
    const CliResult before = reg("query HKCU\\Software\\Vendor /s");
    const CliResult result = run(kPlugin, {"--backup-dir", "C:\\Users\\User"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(reg("query HKCU\\Software\\Vendor /s").out, before.out);
}

// The backup file's name is matched with the pattern Tool_*.reg, because only its beginning is
// fixed. Importing that backup with a regex import action brings back Cache with its DWORD 7.
TEST_F(RegistryActionsRun, BackupDirKeepsACopyThatImportsBack) {
    const CliResult result = run("[1]\nName=Tool\nAction1=reg|delkey|HKCU|Software\\Vendor\\Tool\n",
                                 {"--real", "--backup-dir", "C:\\Users\\User\\Documents"});
    EXPECT_EQ(result.status, 0) << result.out;
    EXPECT_EQ(reg("query HKCU\\Software\\Vendor\\Tool").status, 1);
    // The machine is opened after the run to search its drive for the backup file.
    const auto machineNow = platform::Machine::open(machine);
    auto found = machineNow->files().findFirst("C:\\Users\\User\\Documents\\Tool_*.reg");
    ASSERT_TRUE(found);
    const std::string backup = "C:\\Users\\User\\Documents\\" + found->name();
    const CliResult restore =
        run("[1]\nName=Restore\nAction1=regex|import|" + backup + "\n", {"--real"});
    EXPECT_EQ(restore.status, 0) << restore.out;
    EXPECT_EQ(reg("query HKCU\\Software\\Vendor\\Tool\\Cache").out,
              "\nHKEY_CURRENT_USER\\Software\\Vendor\\Tool\\Cache\n    size    REG_DWORD    0x7\n");
}

// The backup folder has to be an existing folder on the machine's drive. A missing drive folder, a
// relative name and a host path are each refused with status 64 before anything runs, so stdout
// stays empty and Tool still exists.
TEST_F(RegistryActionsRun, BackupDirThatIsNoFolderOfTheMachineRunsNothing) {
    const std::string plugin = "[1]\nName=Tool\nAction1=reg|delkey|HKCU|Software\\Vendor\\Tool\n";
    for (const std::string& dir :
         std::vector<std::string>{"C:\\Missing", "backups", (scratch / "host").string()}) {
        SCOPED_TRACE(dir);
        const CliResult result = run(plugin, {"--real", "--backup-dir", dir});
        EXPECT_EQ(result.status, 64);
        EXPECT_NE(result.err.find("--backup-dir"), std::string::npos) << result.err;
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(reg("query HKCU\\Software\\Vendor\\Tool").status, 0);
    }
}

// The file begins with an old-style REGEDIT4 header, so importing it fails. The run then stops
// with status 3, the error goes to stderr prefixed with the program name, and stdout has START but
// no ENDE.
TEST_F(RegistryActionsRun, AnErrorThatEndsTheRunGoesToStandardErrorWithoutEnde) {
    const auto machineNow = platform::Machine::open(machine);
    // Resolves the drive path to a host path where the file can be created, so the test can write
    // the file directly.
    const auto host = machineNow->files().resolve(
        "C:\\Users\\User\\bad.reg", platform::Access::Change, platform::ResolveMode::ForCreate);
    ASSERT_TRUE(host);
    std::ofstream(*host, std::ios::binary) << "REGEDIT4\r\n";
    const CliResult result =
        run("[1]\nName=Bad\nAction1=regex|import|C:\\Users\\User\\bad.reg\n", {"--real"});
    EXPECT_EQ(result.status, 3);
    EXPECT_EQ(result.err, "tralvine-plugin: Bad file format.  Missing Windows Registry Editor "
                          "Version 5.00 in first line.\n");
    const Lines lines = result.lines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), "START");
    EXPECT_EQ(std::find(lines.begin(), lines.end(), "ENDE"), lines.end());
}

// Export writes the header, a blank line, the key in brackets and the DWORD as eight hex digits,
// with each line ended by CR LF.
TEST_F(RegistryActionsRun, RegExportAndImportWithHostFiles) {
    const std::string file = (scratch / "tool.reg").string();
    CliResult result = reg("export HKCU\\Software\\Vendor\\Tool\\Cache " + file);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "The operation completed successfully.\n");
    EXPECT_EQ(ReadHostFile(file), "Windows Registry Editor Version 5.00\r\n\r\n"
                                  "[HKEY_CURRENT_USER\\Software\\Vendor\\Tool\\Cache]\r\n"
                                  "\"size\"=dword:00000007\r\n\r\n");
    // Exporting to a file that already exists is refused with status 1 and a mention of /y; with
    // /y the file is overwritten with the whole Tool tree.
    result = reg("export HKCU\\Software\\Vendor\\Tool " + file);
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find("/y"), std::string::npos);
    EXPECT_EQ(reg("export HKCU\\Software\\Vendor\\Tool " + file + " /y").status, 0);
    EXPECT_EQ(reg("export HKCU\\Software\\Missing " + (scratch / "m.reg").string()).err,
              "ERROR: The system was unable to find the specified registry key or value.\n");

    // Tool is deleted and then imported from the file, and b.txt comes back with the data it had
    // when exported.
    EXPECT_EQ(reg("delete HKCU\\Software\\Vendor\\Tool /f").status, 0);
    result = reg("import " + file);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(reg("query HKCU\\Software\\Vendor\\Tool /v b.txt").out,
              "\nHKEY_CURRENT_USER\\Software\\Vendor\\Tool\n    b.txt    REG_SZ    2\n\n");

    std::ofstream(scratch / "bad.reg", std::ios::binary)
        << "\r\nWindows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\Software\\Half]\r\n"
           "\"v\"=\"1\"\r\n\"w\"=qword:1\r\n";
    result = reg("import " + (scratch / "bad.reg").string());
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err,
              "ERROR: Syntax error at line 4 (" + (scratch / "bad.reg").string() + ", line 6)\n");
    EXPECT_EQ(reg("query HKCU\\Software\\Half").status, 1);
}
