// tralvine-plugin run with --preview, --changes and --summary: the preview reports what the real
// run then does while the machine stays as it was, the report's two forms, and the totals per
// drive and action line of simulated and real runs.
#include "platform/machine/Machine.h"
#include "platform/snapshot/SnapshotDifference.h"
#include "tests/cli/support/CleanupFixture.h"
#include "tests/cli/support/CliProcess.h"
#include "tests/support/MachinePrograms.h"
#include "tests/support/TempFolder.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <tuple>

namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

// The shared cleanup plug-in. The summary test shows its three actions: it deletes the *.tmp files
// below Cache, deletes the Logs path and creates C:\Neu.
const char* const kPlugin = cli_testing::kCleanupPlugin;

class ChangeReportRun : public ::testing::Test {
protected:
    // The machine handle is released when SetUp returns, so each CLI process opens a machine that
    // no other handle holds.
    void SetUp() override {
        auto machine = platform::Machine::open(folder());
        // a.tmp 11 bytes, sub\b.tmp 15, old.log 12, note.txt 13.
        temp = cli_testing::SeedCleanupFiles(*machine);
        // The temporary stream is closed at the end of this statement, so test.sig is complete on
        // disk before any run reads it.
        std::ofstream(scratch.path() / "test.sig", std::ios::binary)
            << cli_testing::PluginFileBytes(kPlugin);
    }

    fs::path folder() const { return scratch.path() / "machine"; }

    // Each call starts a new CLI process on the same plug-in and machine folder. The options come
    // after the fixed "run <plug-in> --machine <folder>" part.
    cli_testing::CliResult run(std::vector<std::string> options) {
        std::vector<std::string> args{"run", (scratch.path() / "test.sig").string(), "--machine",
                                      folder().string()};
        args.insert(args.end(), options.begin(), options.end());
        return cli_testing::RunCli(scratch.path(), args);
    }

    // Report files go into the scratch folder, beside the machine folder and outside it, because a
    // target inside the machine is refused before the run.
    std::string at(const std::string& name) const { return (scratch.path() / name).string(); }

    // nlohmann::json::parse throws on empty or malformed input, so a report that was never written
    // fails the test with an exception.
    nlohmann::json report(const std::string& name) {
        return nlohmann::json::parse(std::ifstream(scratch.path() / name));
    }

    // A fresh handle each time, so the snapshot sees what the CLI processes left on disk.
    platform::MachineSnapshot snapshot() {
        auto machine = platform::Machine::open(folder());
        return platform::TakeSnapshot(*machine);
    }

    // What a report says happened, without the facts of things made now (their times differ
    // from run to run).
    static std::vector<std::tuple<std::string, std::string, std::string>>
    Outline(const nlohmann::json& report) {
        // The order of the report is kept, so two outlines are equal only when both runs list the
        // same changes in the same order.
        std::vector<std::tuple<std::string, std::string, std::string>> outline;
        for (const auto& change : report["changes"])
            outline.emplace_back(change["kind"], change["what"], change["path"]);
        return outline;
    }

    test_support::TempFolder scratch{"tralvine-changes"};
    std::string temp;
};

// An absent marker gives an empty list. Callers that index into the result check its size first.
Lines After(const Lines& lines, const std::string& marker) {
    const auto at = std::find(lines.begin(), lines.end(), marker);
    return at == lines.end() ? Lines{} : Lines(at + 1, lines.end());
}

TEST_F(ChangeReportRun, PreviewReportsWhatTheRealRunDoesAndLeavesTheMachine) {
    // The snapshot is taken before any run, so the preview is compared against the untouched
    // seeded machine.
    const platform::MachineSnapshot before = snapshot();
    const cli_testing::CliResult preview = run({"--preview", "--changes", at("preview.json")});
    ASSERT_EQ(preview.status, 0) << preview.err;
    // Nothing of the machine changed, not even a change time.
    const auto strict = [](const platform::FileEntry& a, const platform::FileEntry& b) {
        // Flags entries whose host change time differs. A preview that only touched a file,
        // without changing its content, is still reported.
        return a.hostChangeNs != b.hostChangeNs;
    };
    for (const auto& change : platform::Difference(before, snapshot(), strict))
        ADD_FAILURE() << "the preview changed " << change.path;

    // The real run starts from the state the preview left. Because the check above found that
    // state unchanged, both runs act on the same files.
    const cli_testing::CliResult real = run({"--real", "--changes", at("real.json")});
    ASSERT_EQ(real.status, 0) << real.err;
    EXPECT_EQ(preview.out, real.out) << "a preview logs what a real run logs";
    const nlohmann::json previewReport = report("preview.json");
    EXPECT_EQ(Outline(previewReport), Outline(report("real.json")));
    EXPECT_EQ(previewReport["totals"], report("real.json")["totals"]);

    const auto outline = Outline(previewReport);
    const auto has = [&](const char* kind, const char* what, const std::string& path) {
        return std::find(outline.begin(), outline.end(), std::make_tuple(kind, what, path)) !=
               outline.end();
    };
    // keep.tmp is protected, so no removal of it may appear. Logs goes as one folder through
    // deletepath. C:\Neu is added by createpath.
    EXPECT_TRUE(has("removed", "file", temp + "\\Cache\\a.tmp"));
    EXPECT_TRUE(has("removed", "file", temp + "\\Cache\\sub\\b.tmp"));
    EXPECT_FALSE(has("removed", "file", temp + "\\Cache\\keep.tmp"));
    EXPECT_TRUE(has("removed", "folder", temp + "\\Logs"));
    EXPECT_TRUE(has("added", "folder", "C:\\Neu"));
    // a.tmp was seeded with 11 bytes. Its "before" facts keep that size, and "after" is null
    // because the file no longer exists.
    for (const auto& change : previewReport["changes"])
        if (change["path"] == temp + "\\Cache\\a.tmp") {
            EXPECT_EQ(change["area"], "file");
            EXPECT_EQ(change["before"]["size"], "11");
            EXPECT_TRUE(change["after"].is_null());
        }
    // Four files are counted: a.tmp, sub\b.tmp, old.log and note.txt, which add up to 11 + 15 + 12
    // + 13 = 51 bytes. keep.tmp is not counted because it stays.
    EXPECT_EQ(previewReport["totals"]["C:"]["filesRemoved"], 4);
    EXPECT_EQ(previewReport["totals"]["C:"]["bytesRemoved"], 51);
}

TEST_F(ChangeReportRun, SummaryCountsPerDriveAndActionInBothModes) {
    // Without --real the run is simulated, and the total says "würden gelöscht". Action 1 counts
    // 11 + 15 = 26 bytes, Action 2 counts 12 + 13 = 25, and createpath removes nothing.
    const Lines simulated = run({"--summary"}).lines();
    EXPECT_EQ(
        After(simulated, "ENDE"),
        (Lines{"", "Summe: 4 Dateien, 51 Bytes würden gelöscht", "Laufwerk C: 4 Dateien, 51 Bytes",
               "Aktion 1: 2 Dateien, 26 Bytes (file|delete|" + temp + "\\Cache\\*.tmp|++)",
               "Aktion 2: 2 Dateien, 25 Bytes (path|deletepath|" + temp + "\\Logs|INCLUDEPATH)",
               "Aktion 3: 0 Dateien, 0 Bytes (path|createpath|C:\\Neu)"}));

    // "-" sends the change report to standard output as text. Its "Dateien:" section and per-file
    // lines follow the summary.
    const Lines real = run({"--real", "--summary", "--changes", "-"}).lines();
    const Lines tail = After(real, "ENDE");
    // Guards the index below, since After answers an empty list when ENDE is missing.
    ASSERT_GE(tail.size(), 2u);
    EXPECT_EQ(tail[1], "Summe: 4 Dateien, 51 Bytes gelöscht");
    EXPECT_NE(std::find(tail.begin(), tail.end(), "Dateien:"), tail.end());
    EXPECT_NE(std::find(tail.begin(), tail.end(),
                        "  entfernt Datei " + temp + "\\Cache\\a.tmp (11 Bytes)"),
              tail.end());
    EXPECT_EQ(tail.back(), "Laufwerk C: 4 Dateien entfernt (51 Bytes)");
}

// The host's processes whose program file is named `name` (also once that file was deleted).
std::size_t HostProcessesNamed(const std::string& name) {
    // Reads each /proc/<pid>/exe link of the host. Entries that are not processes, and processes
    // whose link cannot be read, set the error and are skipped.
    std::size_t count = 0;
    for (const auto& entry : fs::directory_iterator("/proc")) {
        std::error_code error;
        std::string program = fs::read_symlink(entry.path() / "exe", error).string();
        // The kernel appends " (deleted)", which is 10 characters, to the link of a program whose
        // file was removed. Cutting it off still matches that program by name.
        if (program.ends_with(" (deleted)"))
            program.resize(program.size() - 10);
        if (!error && fs::path(program).filename() == name)
            ++count;
    }
    return count;
}

TEST_F(ChangeReportRun, ProgramsAPreviewStartsEndWithItsCopy) {
    {
        auto machine = platform::Machine::open(folder());
        test_support::InstallHostProgram(*machine, "C:\\Tools\\previewnap.exe", "sleep");
    }
    // Replaces the cleanup plug-in written in SetUp with a single action that starts the installed
    // program with the argument 60.
    std::ofstream(scratch.path() / "test.sig", std::ios::binary)
        << cli_testing::PluginFileBytes("[1]\nName=Start\nAction1=proc|create|"
                                        "C:\\Tools\\previewnap.exe 60\n");
    const cli_testing::CliResult preview = run({"--preview", "--changes", at("preview.json")});
    ASSERT_EQ(preview.status, 0) << preview.err;
    const nlohmann::json changes = report("preview.json")["changes"];
    bool started = false;
    // A process change counts only if its path ends in a space followed by the program's path.
    for (const auto& change : changes)
        started |= change["what"] == "process" &&
                   change["path"].get<std::string>().ends_with(" C:\\Tools\\previewnap.exe");
    EXPECT_TRUE(started) << "the report shows the program the run started: " << changes.dump();
    // The program was told to run for 60 seconds, yet no host process of that name is left once
    // the preview has returned.
    EXPECT_EQ(HostProcessesNamed("previewnap.exe"), 0u);
}

// A collection announces nothing, yet its totals are the files behind its collected size.
TEST_F(ChangeReportRun, CollectionSummaryCountsWhatWouldGo) {
    // Both passes collect; the second also asks for --real. The output is the same either way, and
    // the total still reads "würden gelöscht".
    for (const char* mode : {"--collect", "--real"}) {
        SCOPED_TRACE(mode);
        std::vector<std::string> options{"--collect", "--summary"};
        if (std::string(mode) == "--real")
            options.push_back("--real");
        const cli_testing::CliResult r = run(options);
        EXPECT_EQ(r.status, 1) << r.err; // createpath does not run while collecting
        EXPECT_EQ(r.lines(),
                  (Lines{"START", "Geschütztes Objekt: " + temp + "\\Cache\\keep.tmp", "ENDE",
                         "CollectedSize=51", "", "Summe: 4 Dateien, 51 Bytes würden gelöscht",
                         "Laufwerk C: 4 Dateien, 51 Bytes"}));
    }
    const Lines again = run({"--summary"}).lines(); // the files are all still there
    EXPECT_NE(std::find(again.begin(), again.end(), "Summe: 4 Dateien, 51 Bytes würden gelöscht"),
              again.end());
}

// A change report that could not be written after the run, or that would overwrite the
// machine's own files, stops the run before it starts.
TEST_F(ChangeReportRun, ChangeReportTargetsAndModesAreCheckedBeforeTheRun) {
    // The size and write time of registry.db are taken before the cases run. The cases must leave
    // that file untouched, even the one that names it as the report target.
    const fs::path registry = folder() / "registry.db";
    const auto registryBefore = fs::file_size(registry);
    const auto writtenBefore = fs::last_write_time(registry);
    // Each case gives a command line and a piece of its error message. Every case must end with
    // status 64.
    const struct {
        std::vector<std::string> options;
        const char* says;
    } cases[] = {
        {{"--changes", at("x.json")}, "--changes needs --real or --preview"},
        {{"--real", "--preview"}, "--real and --preview exclude each other"},
        {{"--real", "--changes", at("no-such-folder/x.json")}, "--changes: no such folder: "},
        {{"--real", "--changes", registry.string()}, "lies inside the machine"},
        {{"--preview", "--changes", (folder() / "drive_c" / ".." / "machine.ini").string()},
         "lies inside the machine"},
        {{"--real", "--changes", (folder() / "drive_c" / "report.json").string()},
         "lies inside the machine"},
        {{"--real", "--changes", scratch.path().string()},
         "--changes needs a file, not the folder"},
    };
    // SCOPED_TRACE tags each failure with the message of its case.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.says);
        const cli_testing::CliResult r = run(c.options);
        EXPECT_EQ(r.status, 64);
        // An empty standard output shows that the run never reached START.
        EXPECT_TRUE(r.out.empty()) << r.out;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    }
    EXPECT_FALSE(fs::exists(scratch.path() / "x.json"));
    EXPECT_FALSE(fs::exists(folder() / "drive_c" / "report.json"));
    EXPECT_EQ(fs::file_size(registry), registryBefore);
    EXPECT_EQ(fs::last_write_time(registry), writtenBefore);
    // machine.ini still holds its [Machine] section. The case whose path climbs out of drive_c
    // through ".." did not overwrite it.
    std::ifstream ini(folder() / "machine.ini");
    const std::string machine{std::istreambuf_iterator<char>(ini), {}};
    EXPECT_NE(machine.find("[Machine]"), std::string::npos);
    // a.tmp is still somewhere below drive_c, so no case deleted anything.
    EXPECT_NE(
        std::find_if(fs::recursive_directory_iterator(folder() / "drive_c"),
                     fs::recursive_directory_iterator(),
                     [](const fs::directory_entry& e) { return e.path().filename() == "a.tmp"; }),
        fs::recursive_directory_iterator()); // nothing ran
}

} // namespace
