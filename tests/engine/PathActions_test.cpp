// The path executor on a fresh current machine: deletepath with and without INCLUDEPATH,
// protected entries and folders, held files, the age limit, links, Report and CollectionMode,
// createpath.
#include "testbench/RunLog.h"
#include "tests/engine/support/CurrentTestMachine.h"
#include "tests/engine/support/EngineTestMachine.h"

#include <algorithm>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using engine_testing::CurrentTestMachine;
using engine_testing::LogCapture;
using engine_testing::RunLine;
using Lines = std::vector<std::string>;

// True when the exact text is one of the captured lines, wherever it stands; used where only some
// lines matter or their neighbours vary.
bool Contains(const Lines& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// Each test gets its own fresh machine, an engine working on it and a capture of the engine's log
// lines. Members are built in the order declared, so test must stay above engine and engine above
// log, as each uses the one before it.
class PathActions : public ::testing::Test {
protected:
    void SetUp() override {
        // The machine's own expansion of %TEMP%, so the host-side checks name the same folder the
        // engine expands.
        temp = test.machine().expandEnvironmentStrings("%TEMP%");
        // Every file holds its own relative name, giving contents of 5, 9 and 16 bytes under X and
        // 3 bytes in top.tmp; the size expectations below add up these numbers.
        for (const char* name : {"a.tmp", "sub\\b.tmp", "sub\\deeper\\c.tmp"})
            test.put(temp + "\\X\\" + name, name);
        test.put(temp + "\\top.tmp", "top");
        // Hidden and read-only, so the delete tests also show that these attributes do not keep
        // b.tmp.
        ASSERT_TRUE(test.machine().files().setFileAttributes(
            temp + "\\X\\sub\\b.tmp",
            platform::FILE_ATTRIBUTE_HIDDEN | platform::FILE_ATTRIBUTE_READONLY));
    }
    CurrentTestMachine test;
    TMagicCleaner engine{test.machine()};
    LogCapture log{engine};
    std::string temp;
};

// Without INCLUDEPATH everything below %TEMP% goes, folders too, but the folder itself stays.
TEST_F(PathActions, DeletePathEmptiesTheFolderAndKeepsIt) {
    EXPECT_TRUE(RunLine(engine, "path|deletepath|%TEMP%"));
    EXPECT_TRUE(test.machine().files().directoryExists(temp));
    EXPECT_FALSE(test.exists(temp + "\\X"));
    EXPECT_FALSE(test.exists(temp + "\\top.tmp"));
    EXPECT_EQ(log.lines, (Lines{"AkTION: Start", "Aktion Verzeichnis: START",
                                "Aktion Verzeichnis: actiontype DELETEPATH",
                                "Lösche Pfad: " + temp + " erfolgreich", "Aktion Verzeichnis: ENDE",
                                "Aktion: ENDE"}));
    // All four files were counted: 5 + 9 + 16 + 3 = 33 bytes.
    EXPECT_EQ(engine.CollectedSize(), 5 + 9 + 16 + 3);
}

TEST_F(PathActions, IncludePathOnlyAsTheThirdOfThreeParameters) {
    // With a fifth field the fourth is not read as INCLUDEPATH: X stays and only its content goes.
    EXPECT_TRUE(RunLine(engine, "path|deletepath|%TEMP%\\X|INCLUDEPATH|more"));
    EXPECT_TRUE(test.machine().files().directoryExists(temp + "\\X"));
    EXPECT_FALSE(test.exists(temp + "\\X\\sub"));

    // Lower case is accepted, and the success line names X itself.
    EXPECT_TRUE(RunLine(engine, "path|deletepath|%TEMP%\\X|includepath"));
    EXPECT_FALSE(test.exists(temp + "\\X"));
    EXPECT_TRUE(Contains(log.lines, "Lösche Pfad: " + temp + "\\X erfolgreich"));
    EXPECT_TRUE(test.exists(temp + "\\top.tmp"));
}

TEST_F(PathActions, ProtectedEntriesKeepTheirFolders) {
    // A protected top folder: success without touching anything.
    EXPECT_TRUE(
        RunLine(engine, "path|deletepath|" + temp + "\\X|INCLUDEPATH", {"path|" + temp + "\\X"}));
    EXPECT_TRUE(Contains(log.lines, "Lösche Pfad: " + temp + "\\X erfolgreich"));
    EXPECT_TRUE(test.exists(temp + "\\X\\a.tmp"));

    // A protected file deep down keeps its chain of folders; the rest goes; still true.
    EXPECT_TRUE(RunLine(engine, "path|deletepath|" + temp + "\\X|INCLUDEPATH",
                        {"file|" + temp + "\\X\\sub\\deeper\\c.tmp"}));
    // c.tmp still holds its content while its unprotected neighbours a.tmp and b.tmp are gone.
    EXPECT_EQ(test.content(temp + "\\X\\sub\\deeper\\c.tmp"), "sub\\deeper\\c.tmp");
    EXPECT_FALSE(test.exists(temp + "\\X\\a.tmp"));
    EXPECT_FALSE(test.exists(temp + "\\X\\sub\\b.tmp"));
}

TEST_F(PathActions, HeldFileFailsTheTreeAndKeepsItsFolders) {
    const std::string held = test.host(temp + "\\X\\sub\\deeper\\c.tmp");
    // ready carries one byte from child to parent, '1' when the child's open succeeded; release
    // keeps the child waiting until the parent closes its write end.
    int ready[2], release[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(release), 0);
    const pid_t child = fork();
    if (child == 0) {
        // The child drops its own copy of the write end, so its read below returns as soon as the
        // parent closes the last one; otherwise it would wait on itself.
        close(release[1]);
        char byte = open(held.c_str(), O_RDONLY) >= 0 ? '1' : '0';
        (void)!write(ready[1], &byte, 1);
        (void)!read(release[0], &byte, 1);
        _exit(0);
    }
    close(release[0]);
    char byte = 0;
    // Blocks until the child has tried to open the file, so the file is held before the engine
    // runs.
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    ASSERT_EQ(byte, '1');

    const std::string line = "path|deletepath|" + temp + "\\X|INCLUDEPATH";
    EXPECT_FALSE(RunLine(engine, line));
    // Lets the child's read return, after which it exits and is reaped; done only after the run so
    // the file stays held throughout.
    close(release[1]);
    waitpid(child, nullptr, 0);

    EXPECT_TRUE(Contains(log.lines, "Aktion Datei: Fehler Datei blockiert, überspringe"));
    // The failed line is appended to the message without any separator.
    EXPECT_TRUE(Contains(log.lines, "Aktion Verzeichnis: error could not delete tree" + line));
    EXPECT_TRUE(test.exists(temp + "\\X\\sub\\deeper\\c.tmp"));
    EXPECT_FALSE(test.exists(temp + "\\X\\a.tmp"));
    EXPECT_FALSE(test.exists(temp + "\\X\\sub\\b.tmp"));
    // 30 bytes for the three files under X; top.tmp lies outside the tree.
    EXPECT_EQ(engine.CollectedSize(), 5 + 9 + 16); // a failed file stays counted
}

TEST_F(PathActions, RecentFilesStayWithTheirFolderAndTheActionSucceeds) {
    // Ten days ago, well past the two-day limit set below.
    const platform::FILETIME old =
        platform::FileTimeFromTimespec(timespec{time(nullptr) - 10 * 24 * 3600, 0});
    for (const char* name : {"\\X\\a.tmp", "\\X\\sub\\b.tmp"})
        ASSERT_TRUE(
            test.machine().files().setFileTimes(temp + name, std::nullopt, old, std::nullopt));
    engine.SetDaysUntilDelete(2);
    // c.tmp is newer than the limit, so it and its folders stay, and the action still counts as a
    // success.
    EXPECT_TRUE(RunLine(engine, "path|deletepath|%TEMP%\\X|INCLUDEPATH"));
    EXPECT_FALSE(test.exists(temp + "\\X\\a.tmp"));
    EXPECT_FALSE(test.exists(temp + "\\X\\sub\\b.tmp"));
    EXPECT_TRUE(test.exists(temp + "\\X\\sub\\deeper\\c.tmp"));
}

TEST_F(PathActions, LinksAreRemovedNotFollowed) {
    test.put("C:\\Important\\doc.txt", "doc");
    ASSERT_EQ(
        symlink(test.host("C:\\Important").c_str(), (test.host(temp + "\\X") + "/docs").c_str()),
        0);
    EXPECT_TRUE(RunLine(engine, "path|deletepath|%TEMP%\\X|INCLUDEPATH"));
    EXPECT_FALSE(test.exists(temp + "\\X"));
    // The link went with X, while the file it pointed to is untouched.
    EXPECT_EQ(test.content("C:\\Important\\doc.txt"), "doc");
}

TEST_F(PathActions, ReportAndCollectionMode) {
    // In Report mode nothing is deleted or created and nothing is counted; the log gets one line
    // per action.
    engine.SetReport(true);
    EXPECT_TRUE(RunLine(engine, "path|deletepath|%TEMP%\\X|INCLUDEPATH"));
    EXPECT_TRUE(RunLine(engine, "path|createpath|C:\\New\\Folder"));
    EXPECT_TRUE(Contains(log.lines, "Lösche Pfad " + temp + "\\X"));
    EXPECT_TRUE(Contains(log.lines, "Erstelle Pfad C:\\New\\Folder"));
    EXPECT_TRUE(test.exists(temp + "\\X\\a.tmp"));
    EXPECT_FALSE(test.exists("C:\\New"));
    EXPECT_EQ(engine.CollectedSize(), 0);

    // Collecting in Report mode counts the whole tree; without Report it skips protected files.
    engine.SetCollectionMode(true);
    log.lines.clear();
    EXPECT_TRUE(RunLine(engine, "path|deletepath|%TEMP%\\X"));
    EXPECT_EQ(engine.CollectedSize(), 5 + 9 + 16);
    // createpath fails while collecting, even in Report mode.
    EXPECT_FALSE(RunLine(engine, "path|createpath|C:\\New"));
    engine.SetReport(false);
    // Collecting without Report adds 9 + 16 for b.tmp and c.tmp, skips the protected a.tmp with a
    // single log line, and c.tmp is still on disk afterwards.
    EXPECT_TRUE(RunLine(engine, "path|deletepath|%TEMP%\\X", {"file|" + temp + "\\X\\a.tmp"}));
    EXPECT_EQ(engine.CollectedSize(), 5 + 9 + 16 + 9 + 16);
    EXPECT_EQ(log.lines, (Lines{ProtectedItemLine(temp + "\\X\\a.tmp")}));
    EXPECT_TRUE(test.exists(temp + "\\X\\sub\\deeper\\c.tmp"));
}

TEST_F(PathActions, CreatePathAndErrors) {
    EXPECT_TRUE(RunLine(engine, "path|createpath|C:\\New\\Folder"));
    EXPECT_TRUE(test.machine().files().directoryExists("C:\\New\\Folder"));
    EXPECT_TRUE(Contains(log.lines, "Aktion Pfad: Erstelle Pfad C:\\New\\Folder erfolgreich"));

    log.lines.clear();
    EXPECT_FALSE(RunLine(engine, "path|createpath|C:\\Windows\\Mine")); // a standard user
    // Without a path field the executor stops before its ENDE trace, as the expected lines show.
    EXPECT_FALSE(RunLine(engine, "path|deletepath"));
    EXPECT_FALSE(RunLine(engine, "path|wipe|C:\\New"));
    // Error lines append the path or the whole line directly to the message, without a separator.
    EXPECT_EQ(log.lines,
              (Lines{"AkTION: Start", "Aktion Verzeichnis: START",
                     "Aktion Verzeichnis: actiontype CreatePath",
                     "Aktion Verzeichnis: error could not create pathC:\\Windows\\Mine",
                     "Aktion Verzeichnis: ENDE", "Aktion: ENDE", "AkTION: Start",
                     "Aktion Verzeichnis: START", "Aktion Verzeichnis: error not enough params",
                     "Aktion: ENDE", "AkTION: Start", "Aktion Verzeichnis: START",
                     "Aktion Verzeichnis: error unknown actiontypepath|wipe|C:\\New",
                     "Aktion Verzeichnis: ENDE", "Aktion: ENDE"}));
}

} // namespace
