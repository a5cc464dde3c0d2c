// tralvine-plugin run: plug-in files run through the real program on a fresh machine, compared
// line by line with what the editor's log pane shows for the same run.
#include "common/CodePage.h"
#include "platform/machine/Machine.h"
#include "platform/registry/RegValueData.h"
#include "tests/cli/support/CliProcess.h"
#include "tests/support/TempFolder.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

// Result of one run: the exit status, stdout split into lines, and stderr.
struct Result {
    int status = -1;
    Lines lines; // stdout, split at "\n"
    std::string err;
};

// The whole suite shares one machine, built once in SetUpTestSuite, so every test sees the same
// folder, registry value and app-data path. The members are static pointers because suite setup
// and teardown are static.
class RunCommandTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        temp = new test_support::TempFolder("tralvine-run");
        scratch = new fs::path(temp->path());
        // A Windows 10 machine of a standard user, with one folder and one registry value.
        auto machine = platform::Machine::open(*scratch / "machine");
        // Makes C:\\Data\\Keep, so C:\\Data and its Keep folder exist for the indicators and
        // protections in later tests.
        machine->files().forceDirectories("C:\\Data\\Keep");
        auto registry = machine->registry().withFullRights();
        platform::RegKey key;
        registry->createKey(platform::HKEY_CURRENT_USER, "Software\\RunTest",
                            platform::KEY_ALL_ACCESS, key);
        // "Folder" is a string a registry variable can take. "Count" is a DWORD, which a later
        // case shows is refused as a variable.
        key.setValue("Folder", platform::REG_SZ, platform::MakeSzData("C:\\Data"));
        key.setValue("Count", platform::REG_DWORD, platform::MakeDwordData(3));
        // Keeps the roaming app-data path so that expected lines can be built from what %APPDATA%
        // expands to.
        appData = machine->layout().roamingAppData;
    }
    // Deletes the two objects in reverse order of creation, then clears the pointers.
    static void TearDownTestSuite() {
        delete scratch;
        scratch = nullptr;
        delete temp;
        temp = nullptr;
    }

    // Writes the plug-in as the editor does (ANSI code page, CR LF); answers its host path.
    static std::string plugin(const std::string& text, const std::string& name = "test.sig") {
        const fs::path file = *scratch / name;
        std::ofstream(file, std::ios::binary) << cli_testing::PluginFileBytes(text);
        return file.string();
    }

    // Puts "run" in front of the caller's arguments and --machine with the suite's machine after
    // them.
    static Result run(std::vector<std::string> args) {
        args.insert(args.begin(), "run");
        args.insert(args.end(), {"--machine", (*scratch / "machine").string()});
        const cli_testing::CliResult r = cli_testing::RunCli(*scratch, args);
        return Result{r.status, r.lines(), r.err};
    }

    static test_support::TempFolder* temp;
    static fs::path* scratch;
    static std::string appData;
};

test_support::TempFolder* RunCommandTest::temp = nullptr;
fs::path* RunCommandTest::scratch = nullptr;
std::string RunCommandTest::appData;

// The four lines printed for an empty indicator list.
const Lines kIndicatorsOfEmptyList = {"Indicator: START", "Prüfe Voraussetzungen",
                                      "Voraussetzungen erfüllt", "Indicator: Ende"};

// Joins several line lists into one, keeping their order.
Lines Join(std::initializer_list<Lines> parts) {
    Lines out;
    for (const Lines& part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

// Var1 is printed first, before START. The indicator names are printed in lower case. The
// protected path %1%\\Keep becomes a lower-case pattern with doubled backslashes and "\\\\.*" on
// the end. That text ends in CR LF, so splitting at "\n" leaves a line ending in "\r" and an empty
// line.
TEST_F(RunCommandTest, PrintsTheWholeRunBetweenStartAndEnde) {
    const std::string file = plugin("[1]\n"
                                    "Name=Lösche Test\n"
                                    "Var1=%APPDATA%\\Vendor\n"
                                    "Indicator1=OSW7+or+OSW10\n"
                                    "Protect1=path|%1%\\Keep\n"
                                    "Action1=ras|%1%\n");
    const Result r = run({file});
    EXPECT_EQ(r.status, 1) << r.err; // ras always fails
    EXPECT_EQ(r.lines,
              (Lines{"Var1=" + appData + "\\Vendor", "START", "ParseActionItem: START",
                     "ParseActionItem: Lösche Test", "Indicator: START", "Prüfe Voraussetzungen",
                     "Indicator: osw7", "Indicator: check indicatortype OS osw7",
                     "Indicator: check indicatortype OS recognized", "Indicator: osw10",
                     "Indicator: check indicatortype OS osw10",
                     "Indicator: check indicatortype OS recognized", "Voraussetzungen erfüllt",
                     "Indicator: Ende", "Lösche TestVoraussetzung erfüllt",
                     // The converted list's text, every line followed by CR LF, then the
                     // report's own line end.
                     "Untersuchung Aktionselement: Geschütztes Element(c:\\\\users\\\\user\\\\"
                     "appdata\\\\roaming\\\\vendor\\\\keep\\\\.*)\r",
                     "", "Untersuchung Aktionselement: ras|" + appData + "\\Vendor",
                     "AkTION: Start", "Aktion: ENDE",
                     "Untersuchung Aktionselement: nicht erfolgreich ras|" + appData + "\\Vendor",
                     "Untersuchung Aktionselement: 1 Fehler sind aufgetreten",
                     "Untersuchung Aktionselement: : ENDE", "ENDE"}));
}

// Success gives status 0. A missing section, an unresolved variable or a missing file gives status
// 2. An unmet AdminRequired or indicator gives status 1. In the third case Var1 names a registry
// value that does not exist, so the variables are not resolved and only one line is printed.
TEST_F(RunCommandTest, ExitStatusFollowsTheRun) {
    const struct {
        const char* text;
        std::vector<std::string> options;
        int status;
        Lines lines;
    } cases[] = {
        {"[1]\nName=Empty\n",
         {},
         0,
         Join({{"START", "ParseActionItem: START", "ParseActionItem: Empty"},
               kIndicatorsOfEmptyList,
               {"EmptyVoraussetzung erfüllt", "Untersuchung Aktionselement: Geschütztes Element",
                "Untersuchung Aktionselement: 0 Fehler sind aufgetreten",
                "Untersuchung Aktionselement: : ENDE", "ENDE"}})},
        {"[1]\nName=x\n", {"--section", "2"}, 2, {}},
        {"[1]\nVar1=HKCU|Software\\RunTest|Missing\n",
         {},
         2,
         {"Plugin: Variablen nicht aufgelöst! Fehler in PlugIn "}},
        {"[1]\nName=Admin\nAdminRequired=1\n",
         {},
         1,
         {"START", "ParseActionItem: START", "ParseActionItem: Admin",
          "Untersuchung Aktionselement: Administrator erforderlich - nicht erfüllt", "ENDE"}},
        {"[1]\nName=Gone\nIndicator1=C:\\Data\\Nothing\n",
         {},
         1,
         Join({{"START", "ParseActionItem: START", "ParseActionItem: Gone", "Indicator: START",
                "Prüfe Voraussetzungen", "Indicator: c:\\data\\nothing",
                "Indicator: check indicatortype OS c:\\data\\nothing",
                "Indicator: check indicatortype OS NOT recognized",
                "Indicator: check indicatortype PATH or FILE ", "Indicator: not fullfilled!",
                "Voraussetzungen nicht erfüllt", "Indicator: Ende",
                "GoneVoraussetzung NICHT erfüllt",
                "Untersuchung Aktionselement: Aktionsvoraussetzung nicht erfüllt.", "ENDE"}})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<std::string> args{plugin(c.text)};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const Result r = run(args);
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_EQ(r.lines, c.lines);
    }
    // A plug-in file that does not exist also ends with status 2.
    EXPECT_EQ(run({(*scratch / "missing.sig").string()}).status, 2);
}

// A UTF-8 file with a byte-order mark is read as text, so "Größe" shows up intact in the log.
TEST_F(RunCommandTest, PluginFileIsReadAsTextOrRefusedOnStandardError) {
    const fs::path bom = *scratch / "bom.sig";
    std::ofstream(bom, std::ios::binary) << "\xEF\xBB\xBF[1]\r\nName=Größe\r\n";
    const Result marked = run({bom.string()});
    EXPECT_EQ(marked.status, 0) << marked.err;
    EXPECT_NE(std::find(marked.lines.begin(), marked.lines.end(), "ParseActionItem: Größe"),
              marked.lines.end());

    const fs::path binary = *scratch / "binary.sig";
    // The explicit length 13 keeps the NUL and the 0x01 byte after it: "[1]" (3) plus CR LF (2)
    // plus "Name=x" (6) plus two bytes. Without it the string would end at the NUL.
    std::ofstream(binary, std::ios::binary) << std::string("[1]\r\nName=x\0\x01", 13);
    const struct {
        fs::path file;
        const char* says;
    } refused[] = {
        {binary, ": not a text file"},
        {*scratch / "missing.sig", ": no such plug-in file"},
        {*scratch, ": not a file"},
    };
    // Each refusal gives status 2, no stdout, and one stderr line naming the path. Only the binary
    // file gets the extra hint about ANSI and UTF-8.
    for (const auto& c : refused) {
        const Result r = run({c.file.string()});
        EXPECT_EQ(r.status, 2);
        EXPECT_TRUE(r.lines.empty());
        EXPECT_EQ(r.err, "tralvine-plugin: " + c.file.string() + c.says +
                             (std::string(c.says) == ": not a text file"
                                  ? " (a plug-in is ANSI text, or UTF-8 with its byte-order mark)\n"
                                  : "\n"));
    }
}

// A plug-in that gives the engine nothing to run keeps the editor's log lines; standard error
// says what was not found or dropped.
TEST_F(RunCommandTest, MalformedPluginSaysWhatWasNotFound) {
    // In every case nothing is run, so stdout stays empty. A missing section is reported before
    // the header lines that were dropped. The Var cases drop the whole plug-in: an empty value, an
    // unknown root key, and a DWORD value used as a variable.
    const struct {
        const char* text;
        std::vector<std::string> options;
        Lines lines;
        std::vector<std::string> says;
    } cases[] = {
        {"", {}, {}, {": no section [1]; the file has no section\n"}},
        {"[1]\nName=x\n", {"--section", "2"}, {}, {": no section [2]; the file has [1]\n"}},
        {"[1] \nName=x\n",
         {},
         {},
         {": no section [1]; the file has no section\n",
          ": line 1: \"[1] \" is no section header (text after \"]\"); dropped\n"}},
        {"[0]\n[1\nName=x\n",
         {},
         {},
         {": no section [1]; the file has [0]\n",
          ": line 2: \"[1\" is no section header (no closing \"]\"); dropped\n"}},
        {"[1]\nVar1=\n",
         {},
         {},
         {": [1] Var1=: Fehler in Variablenliste; the plug-in was dropped\n"}},
        {"[1]\nVar1=C:\\Data\nVar2=HKXX|Software|Name\n",
         {},
         {},
         {": [1] Var2=HKXX|Software|Name: Variable hat falschen Aufbau HKXX; the plug-in was "
          "dropped\n"}},
        {"[1]\nVar1=HKCU|Software\\RunTest|Count\n",
         {},
         {},
         {": [1] Var1=HKCU|Software\\RunTest|Count: Invalid data type for 'Count'; the plug-in "
          "was dropped\n"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string file = plugin(c.text);
        std::vector<std::string> args{file};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const Result r = run(args);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.lines, c.lines);
        // Each expected message is prefixed with the program name and the plug-in's path.
        std::string expected;
        for (const std::string& line : c.says)
            expected += "tralvine-plugin: " + file + line;
        EXPECT_EQ(r.err, expected);
    }
}

// Variables that double one another stop at the length limit and count as not resolved.
TEST_F(RunCommandTest, VariablesPastTheLengthLimitAreNotResolved) {
    // Var1 has 10 characters, and each later variable holds its predecessor twice, so VarN has 10
    // * 2^(N-1) characters. For example, Var11 has 10240, and Var31 would have over ten billion.
    // The length limit is reached along the way, so the run ends with status 2 and the single
    // unresolved line.
    std::string text = "[1]\nName=Grow\nVar1=abcdefghij\n";
    for (int n = 2; n <= 31; ++n)
        text += "Var" + std::to_string(n) + "=%" + std::to_string(n - 1) + "%%" +
                std::to_string(n - 1) + "%\n";
    const Result r = run({plugin(text)});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.lines, (Lines{"Plugin: Variablen nicht aufgelöst! Fehler in PlugIn "}));
}

// Bytes the ANSI code page leaves undefined are text to the engine and the host.
TEST_F(RunCommandTest, UndefinedCodePageBytesAreText) {
    // The file is written directly rather than through PluginFileBytes, so these bytes reach the
    // program unchanged.
    const fs::path file = *scratch / "undefined.sig";
    // The literal is split after "\\x9D" because "b" is a hex digit; written as one literal it
    // would continue that hex escape.
    std::ofstream(file, std::ios::binary) << "[1]\r\nName=a\x81\x8D\x8F\x90\x9D"
                                             "b\r\n";
    const Result r = run({file.string()});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    ASSERT_GE(r.lines.size(), 3u);
    EXPECT_TRUE(r.lines[2].starts_with("ParseActionItem: a")) << r.lines[2];
}

// Only the default machine is made on first use, and only in a new or empty folder; a folder
// named with --machine must hold a machine, so a mistyped one never becomes a drive that a real
// run cleans.
TEST_F(RunCommandTest, OnlyTheDefaultMachineIsMadeOnFirstUse) {
    // A real run of this plug-in would delete *.txt files on the machine's drive, so refusing a
    // folder that is not a machine protects letter.txt.
    const std::string file = plugin("[1]\nName=x\nAction1=file|delete|C:\\*.txt|-\n");
    const fs::path fresh = *scratch / "fresh-machine";
    const fs::path userFiles = *scratch / "user-files";
    fs::create_directories(userFiles / "drive_c");
    std::ofstream(userFiles / "drive_c" / "letter.txt") << "mine";
    // Both a folder that does not exist and a folder that holds other files are refused with
    // status 64. No machine.ini is written into either.
    for (const fs::path& folder : {fresh, userFiles}) {
        const cli_testing::CliResult r =
            cli_testing::RunCli(*scratch, {"run", file, "--real", "--machine", folder.string()});
        EXPECT_EQ(r.status, 64);
        EXPECT_TRUE(r.out.empty());
        EXPECT_TRUE(r.err.starts_with("tralvine-plugin: " + folder.string() +
                                      ": not a machine; make one with: tralvine-plugin machine "
                                      "init " +
                                      folder.string() + "\n"))
            << r.err;
        EXPECT_FALSE(fs::exists(folder / "machine.ini"));
    }
    EXPECT_TRUE(fs::exists(userFiles / "drive_c" / "letter.txt"));

    // The default machine (here chosen by the environment).
    const fs::path defaultMachine = *scratch / "default-machine";
    ::setenv("TRALVINE_MACHINE", defaultMachine.c_str(), 1);
    // The first run creates the default machine and says so on stderr. The second run finds that
    // machine and prints nothing on stderr.
    const cli_testing::CliResult first = cli_testing::RunCli(*scratch, {"run", file});
    const cli_testing::CliResult second = cli_testing::RunCli(*scratch, {"run", file});
    ::setenv("TRALVINE_MACHINE", userFiles.c_str(), 1);
    // Even as the default machine, a folder that holds other files and is not a machine is
    // refused, and letter.txt remains.
    const cli_testing::CliResult adopted = cli_testing::RunCli(*scratch, {"run", file, "--real"});
    ::unsetenv("TRALVINE_MACHINE");
    EXPECT_EQ(first.status, 0);
    EXPECT_EQ(first.err, "tralvine-plugin: no machine in " + defaultMachine.string() +
                             "; created a new one there\n");
    EXPECT_EQ(second.err, "");
    EXPECT_EQ(adopted.status, 64);
    EXPECT_NE(adopted.err.find(": not a machine, and not an empty folder"), std::string::npos);
    EXPECT_TRUE(fs::exists(userFiles / "drive_c" / "letter.txt"));
}

// "--section two" selects the "[Two]" section. With --anti, Var1 is read from the registry as
// C:\\Data, and AntiIndicator1 (C:\\Data\\Keep, which exists) is fulfilled. The unknown
// AntiAction1 type is reported, and the run ends with status 1.
TEST_F(RunCommandTest, SectionAntiAndRegistryVariables) {
    const std::string file = plugin("[1]\nName=one\n"
                                    "[Two]\nName=two\n"
                                    "Var1=HKCU|Software\\RunTest|Folder\n"
                                    "AntiIndicator1=%1%\\Keep\n"
                                    "Action1=ras\n"
                                    "AntiAction1=Unbekannt|x\n");
    const Result r = run({file, "--section", "two", "--anti"});
    EXPECT_EQ(r.status, 1);
    ASSERT_GE(r.lines.size(), 3u);
    EXPECT_EQ(r.lines[0], "Var1=C:\\Data");
    EXPECT_NE(std::find(r.lines.begin(), r.lines.end(), "twoVoraussetzung erfüllt"), r.lines.end());
    EXPECT_NE(std::find(r.lines.begin(), r.lines.end(), "Aktion: unbekannter Aktionstyp Unbekannt"),
              r.lines.end());
}

// ASKPATH is answered by --answer-path and ASKFile by --answer-file, and both answers are printed
// before START.
TEST_F(RunCommandTest, PromptsAreAnsweredFromTheOptionsOrCancelled) {
    const std::string file = plugin("[1]\nName=Ask\n"
                                    "Var1=ASKPATH|Pick a folder|C:\\\n"
                                    "Var2=ASKFile|Pick a file|C:\\\n");
    const Result answered =
        run({file, "--answer-path", "C:\\Data", "--answer-file", "C:\\Data\\a.txt"});
    EXPECT_EQ(answered.status, 0);
    ASSERT_GE(answered.lines.size(), 3u);
    EXPECT_EQ(Lines(answered.lines.begin(), answered.lines.begin() + 3),
              (Lines{"Var1=C:\\Data", "Var2=C:\\Data\\a.txt", "START"}));

    // Without --answer-file the file prompt counts as cancelled, so the variables are not resolved
    // and the run ends with status 2.
    const Result cancelled = run({file, "--answer-path", "C:\\Data"});
    EXPECT_EQ(cancelled.status, 2);
    // Variables are logged only once all of them resolved.
    EXPECT_EQ(cancelled.lines, (Lines{"Plugin: Variablen nicht aufgelöst! Fehler in PlugIn "}));
}

// In collection mode only START, ENDE and the collected size are printed. The reg line is not run
// while collecting, and the run ends with status 1.
TEST_F(RunCommandTest, CollectionModeIsSilentAndPrintsTheSize) {
    const std::string file = plugin("[1]\nName=Size\nVar1=x\nAction1=reg|delkey|HKCU|x\n");
    const Result r = run({file, "--collect", "--days", "3"});
    EXPECT_EQ(r.status, 1); // the reg line does not run while collecting
    EXPECT_EQ(r.lines, (Lines{"START", "ENDE", "CollectedSize=0"}));
}

// No plug-in file, a --days value that is not a number, an unknown option, two plug-in files, and
// --section with no value each end with status 64, no stdout, and a message with the program's
// prefix.
TEST_F(RunCommandTest, UsageErrors) {
    const std::string file = plugin("[1]\nName=x\n");
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{},
                                               {file, "--days", "soon"},
                                               {file, "--unknown"},
                                               {file, file},
                                               {file, "--section"}}) {
        const Result r = run(args);
        EXPECT_EQ(r.status, 64) << (args.empty() ? "" : args.back());
        EXPECT_TRUE(r.lines.empty());
        EXPECT_NE(r.err.find("tralvine-plugin: "), std::string::npos);
    }
}

} // namespace
