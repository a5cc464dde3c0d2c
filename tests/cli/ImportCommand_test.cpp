// tralvine-plugin import winapp2: the files it writes, its report lines and summary, --only,
// --force, and its exit status for unreadable input and wrong command lines.
#include "tests/cli/support/CliProcess.h"
#include "tests/support/TempFolder.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using cli_testing::RunCli;
using Lines = std::vector<std::string>;

// Three entries with CR LF line ends, after a leading ";" comment line. Gamma is refused for its
// SpecialDetect, and Beta's REMOVESELF earns a note.
const char* const Source = "; rules of our own for the import test\r\n"
                           "[Alpha Cache *]\r\n"
                           "LangSecRef=3022\r\n"
                           "FileKey1=%LocalAppData%\\Alpha|*.tmp\r\n"
                           "[Beta Logs *]\r\n"
                           "LangSecRef=3021\r\n"
                           "FileKey1=%AppData%\\Beta|*.log|REMOVESELF\r\n"
                           "[Gamma Tool *]\r\n"
                           "SpecialDetect=DET_GAMMA\r\n"
                           "FileKey1=%Temp%\\Gamma|*\r\n";

class ImportCommand : public ::testing::Test {
protected:
    test_support::TempFolder temp{"tralvine-import"};
    fs::path source = temp.path() / "winapp2.ini";
    fs::path out = temp.path() / "plugins";

    // Binary mode keeps the CR LF line ends as written.
    void SetUp() override { std::ofstream(source, std::ios::binary) << Source; }

    cli_testing::CliResult Import(Lines extra) {
        Lines args{"import", "winapp2", source.string(), "--out", out.string()};
        args.insert(args.end(), extra.begin(), extra.end());
        return RunCli(temp.path(), args);
    }

    // Reads the bytes unchanged, so the comparisons below also cover the CR LF line ends.
    static std::string Read(const fs::path& file) {
        std::ifstream in(file, std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        return bytes.str();
    }
};

TEST_F(ImportCommand, WritesOnePluginPerEntryAndReportsNotesAndRefusals) {
    const cli_testing::CliResult r = Import({});
    ASSERT_EQ(r.status, 0) << r.err;
    const Lines lines = r.lines();
    // An entry that converts without notes prints nothing. So there are three lines: Beta's note,
    // Gamma's refusal and the summary.
    ASSERT_EQ(lines.size(), 3u) << r.out;
    // rfind with position 0 tests for a prefix. The note's text goes on after "teilweise".
    EXPECT_EQ(lines[0].rfind("[Beta Logs *]: Hinweis: FileKey1: REMOVESELF nur teilweise", 0), 0u);
    EXPECT_EQ(lines[1], "[Gamma Tool *]: nicht konvertiert: unbekannte Bedingung oder Ausnahme "
                        "SpecialDetect");
    // Alpha and Beta are converted, Beta with a note. Gamma is not converted and gets no file.
    EXPECT_EQ(lines[2], "Konvertiert: 2 (davon mit Hinweisen: 1), nicht konvertiert: 1");

    EXPECT_FALSE(fs::exists(out / "Gamma Tool.sig"));
    const std::string alpha = Read(out / "Alpha Cache.sig");
    // The written file begins with section [1].
    EXPECT_EQ(alpha.rfind("[1]\r\n", 0), 0u);
    EXPECT_NE(alpha.find("\r\nName=Alpha Cache\r\n"), std::string::npos);
    // LangSecRef=3022 comes out as Parent=30000.
    EXPECT_NE(alpha.find("\r\nParent=30000\r\n"), std::string::npos);
    // The variable is written in capitals, the pattern is joined to the folder, and the line ends
    // in "|-".
    EXPECT_NE(alpha.find("\r\nAction1=file|delete|%LOCALAPPDATA%\\Alpha\\*.tmp|-\r\n"),
              std::string::npos);
    // A second import gives the same files, ID included.
    const cli_testing::CliResult again = Import({"--force"});
    ASSERT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(Read(out / "Alpha Cache.sig"), alpha);
}

TEST_F(ImportCommand, ExistingFilesAreReplacedOnlyWithForce) {
    fs::create_directories(out);
    // A file of two sections, so the check below can tell a replaced file from a merged one.
    std::ofstream(out / "Alpha Cache.sig", std::ios::binary) << "[1]\r\nName=Mine\r\n\r\n"
                                                                "[2]\r\nName=Other\r\n";
    // The lower-case "alpha*" selects "[Alpha Cache *]" and leaves the other entries out.
    const cli_testing::CliResult kept = Import({"--only", "alpha*"});
    ASSERT_EQ(kept.status, 0) << kept.err;
    // The existing file is left as it was and counted apart as not written. The status stays 0.
    EXPECT_EQ(kept.lines(),
              (Lines{"[Alpha Cache *]: Datei Alpha Cache.sig existiert bereits (ersetzen mit "
                     "--force)",
                     "Konvertiert: 0 (davon mit Hinweisen: 0), nicht konvertiert: 0, nicht "
                     "geschrieben (Datei vorhanden): 1"}));
    EXPECT_NE(Read(out / "Alpha Cache.sig").find("Name=Mine"), std::string::npos);

    const cli_testing::CliResult replaced = Import({"--only", "alpha*", "--force"});
    ASSERT_EQ(replaced.status, 0) << replaced.err;
    // With --force the file is written again, and only the summary line is printed.
    EXPECT_EQ(replaced.lines(),
              (Lines{"Konvertiert: 1 (davon mit Hinweisen: 0), nicht konvertiert: 0"}));
    const std::string text = Read(out / "Alpha Cache.sig");
    EXPECT_NE(text.find("Name=Alpha Cache"), std::string::npos);
    EXPECT_EQ(text.find("Name=Other"), std::string::npos); // the whole file was replaced
    EXPECT_FALSE(fs::exists(out / "Beta Logs.sig"));       // --only left Beta alone
}

TEST_F(ImportCommand, ExitStatusForUnreadableInputAndUsageErrors) {
    // A missing file and a folder given as the source give status 1. A missing --out, an unknown
    // format, a missing source or an unknown option gives 64.
    const struct {
        Lines args;
        int status;
    } cases[] = {
        {{"import", "winapp2", (temp.path() / "missing.ini").string(), "--out", out.string()}, 1},
        {{"import", "winapp2", temp.path().string(), "--out", out.string()}, 1},
        {{"import", "winapp2", source.string()}, 64},
        {{"import", "other", source.string(), "--out", out.string()}, 64},
        {{"import", "winapp2", "--out", out.string()}, 64},
        {{"import", "winapp2", source.string(), "--out", out.string(), "--bogus"}, 64},
    };
    for (const auto& c : cases) {
        const cli_testing::CliResult r = RunCli(temp.path(), c.args);
        // The argument count tells the cases apart in the failure message.
        EXPECT_EQ(r.status, c.status) << c.args.size() << " " << r.err;
        EXPECT_FALSE(r.err.empty());
    }
    // No case creates the output folder, not even the two whose command line was valid.
    EXPECT_FALSE(fs::exists(out));
}

} // namespace
