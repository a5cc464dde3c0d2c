// The file executor on a fresh current machine: parameters and the file list, each sub-type's
// messages and effects, the age test, size accounting, Report and CollectionMode, files
// another process holds, and real deletions in groups.
#include "engine/actions/FileActionIsFileFree.h"
#include "platform/machine/DelayedRename.h"
#include "testbench/RunLog.h"
#include "tests/engine/support/CurrentTestMachine.h"
#include "tests/engine/support/EngineTestMachine.h"
#include "tests/support/FileSizeLimit.h"

#include <algorithm>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <map>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using engine_testing::CurrentTestMachine;
using engine_testing::LogCapture;
using engine_testing::RunLine;
using Lines = std::vector<std::string>;
using namespace platform;

// True when the exact line appears anywhere in the log.
bool Contains(const Lines& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// A child process that holds a host file open until the holder goes out of scope.
class HeldOpen {
public:
    // Two pipes coordinate the child: through ready it tells whether its open succeeded, and on
    // release it blocks until the parent closes the write end. The constructor returns only after
    // the child has reported, so the file is already held when a test goes on.
    explicit HeldOpen(const std::string& hostPath) {
        int ready[2];
        if (pipe(ready) != 0 || pipe(release_) != 0)
            throw std::runtime_error("pipe");
        pid_ = fork();
        if (pid_ == 0) {
            close(release_[1]); // so that the parent's close ends the wait below
            const int fd = open(hostPath.c_str(), O_RDONLY);
            char byte = fd >= 0 ? '1' : '0';
            (void)!write(ready[1], &byte, 1);
            (void)!read(release_[0], &byte, 1); // until the parent closes its end
            _exit(0);
        }
        close(ready[1]);
        close(release_[0]);
        char byte = 0;
        // Opened only when the child wrote '1'; a failed open or a closed pipe reads as not
        // opened.
        opened_ = read(ready[0], &byte, 1) == 1 && byte == '1';
        close(ready[0]);
    }
    ~HeldOpen() {
        // Closing the last write end makes the child's read return, so it exits and waitpid reaps
        // it without a kill.
        close(release_[1]);
        waitpid(pid_, nullptr, 0);
    }
    bool opened() const { return opened_; }

private:
    pid_t pid_ = -1;
    int release_[2] = {-1, -1};
    bool opened_ = false;
};

class FileActions : public ::testing::Test {
protected:
    // A fresh current machine per test, so files put by one test never meet another.
    CurrentTestMachine test;
    TMagicCleaner engine{test.machine()};
    LogCapture log{engine};
};

// Before each row all five files are put again. The missing subfolder flag answers false and
// deletes nothing; "-" keeps to the folder and "++" walks subfolders. Forward slashes, several
// masks split by ";", an upper-case mask with an extra field and an environment variable all work.
// A "*" folder matches T but not T\sub.
TEST_F(FileActions, ParametersMasksAndSubfolders) {
    const struct {
        const char* line;
        bool answer;
        std::vector<const char*> gone; // of a.tmp, b.log, c.txt, sub\d.tmp, sub\e.log
    } cases[] = {
        {"file|delete|C:\\T\\*.tmp", false, {}},
        {"file|delete|C:\\T\\*.tmp|-", true, {"a.tmp"}},
        {"file|delete|C:\\T\\*.tmp|++", true, {"a.tmp", "sub\\d.tmp"}},
        {"file|delete|C:/T/*.tmp;*.log|++", true, {"a.tmp", "b.log", "sub\\d.tmp", "sub\\e.log"}},
        {"file|delete|C:\\T\\*.TMP|x|++", true, {"a.tmp", "sub\\d.tmp"}},
        {"file|delete|%SystemDrive%\\T\\c.txt|-", true, {"c.txt"}},
        {"file|delete|C:\\*\\*.log|-", true, {"b.log"}}, // every folder "*" matches
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        // Putting all five again restores whatever the previous row deleted.
        for (const char* name : {"a.tmp", "b.log", "c.txt", "sub\\d.tmp", "sub\\e.log"})
            test.put(std::string("C:\\T\\") + name, name);
        EXPECT_EQ(RunLine(engine, c.line), c.answer);
        for (const char* name : {"a.tmp", "b.log", "c.txt", "sub\\d.tmp", "sub\\e.log"}) {
            const bool expectGone = std::find_if(c.gone.begin(), c.gone.end(), [&](const char* g) {
                                        return std::string(g) == name;
                                    }) != c.gone.end();
            EXPECT_EQ(test.exists(std::string("C:\\T\\") + name), !expectGone) << name;
        }
    }
    // The row without a subfolder flag is the one that logs the parameter error.
    EXPECT_TRUE(Contains(log.lines, "Aktion Datei: Fehler - nicht genügend Parameter"));
}

TEST_F(FileActions, DeleteReportsEveryStep) {
    test.put("C:\\T\\a.tmp", "12345");
    test.put("C:\\T\\keep.tmp", "keep");
    log.lines.clear();
    // The third argument lists protected items as "file|path" lines.
    EXPECT_TRUE(RunLine(engine, "file|delete|C:\\T\\*.tmp|-", {"file|C:\\T\\keep.tmp"}));
    std::sort(log.lines.begin() + 2, log.lines.end() - 2); // list order is the directory's
    EXPECT_EQ(
        log.lines,
        (Lines{"AkTION: Start", "Aktion Datei: Start", "Aktion Datei: geschützt > C:\\T\\keep.tmp",
               "FileAction: Actiontype Delete recognized", "FileAction: File is C:\\T\\a.tmp",
               "FileAction: Filedeletion successful", ProtectedItemLine("C:\\T\\keep.tmp"),
               "Lösche C:\\T\\a.tmp", "FileAction: END", "Aktion: ENDE"}));
    // Only a.tmp's five bytes are counted; the protected keep.tmp is not.
    EXPECT_EQ(engine.CollectedSize(), 5);
    EXPECT_EQ(test.content("C:\\T\\keep.tmp"), "keep");
}

// The outcome line of every file a delete reported, checking on the way that each file's lines
// stand together in their order: "Lösche", "File is", then its outcome; or, for a protected
// file, the protected-item line and "geschützt".
std::map<std::string, std::string> OutcomesInPlace(const Lines& lines) {
    std::map<std::string, std::string> outcomes;
    auto at = std::find(lines.begin(), lines.end(), "FileAction: Actiontype Delete recognized");
    EXPECT_NE(at, lines.end());
    for (++at; at < lines.end() && *at != "FileAction: END";) {
        const std::string protectedPrefix = "Aktion Datei: geschützt > ";
        if (at + 1 < lines.end() && at[1].starts_with(protectedPrefix)) {
            const std::string file = at[1].substr(protectedPrefix.size());
            EXPECT_EQ(at[0], ProtectedItemLine(file));
            outcomes[file] = "geschützt";
            at += 2;
            continue;
        }
        // A triple needs three lines left; without that, or without a "Lösche" start, the walk
        // stops with a failure.
        if (!at->starts_with("Lösche ") || lines.end() - at < 3) {
            ADD_FAILURE() << "out of place: " << *at;
            break;
        }
        const std::string file = at->substr(std::string("Lösche ").size());
        EXPECT_EQ(at[1], "FileAction: File is " + file);
        EXPECT_TRUE(outcomes.emplace(file, at[2]).second) << "reported twice: " << file;
        at += 3;
    }
    return outcomes;
}

// More files than one group holds, in several folders, with a protected file, a file another
// process holds and a file whose overwrite fails among them: every file's report stands in its
// place and reaches the host in step with the file, the failures keep their files and their
// sizes are taken back, the rest are gone.
TEST_F(FileActions, DeletionInGroupsReportsEveryFileInItsPlace) {
    // 300 five-byte files, a hundred per folder: name(150) is C:\T\sub1\f150.tmp and name(250) is
    // in sub2.
    const int count = 300;
    auto name = [](int i) {
        return "C:\\T\\sub" + std::to_string(i / 100) + "\\f" + std::to_string(i) + ".tmp";
    };
    for (int i = 0; i < count; ++i)
        test.put(name(i), "12345");
    const std::string big = "C:\\T\\sub1\\big.tmp";
    test.put(big, std::string(8192, 'o')); // its overwrite fails beyond 4096 bytes below
    const std::string kept = name(150), held = name(250);
    HeldOpen holder(test.host(held));
    ASSERT_TRUE(holder.opened());

    // A host hears "Lösche" while the file is still there, and its success once it is gone.
    std::string announced;
    std::vector<std::string> outOfStep;
    // The earlier handlers are kept and called first, so LogCapture still records, and they are
    // put back after the run.
    const TLogFunction logPane = engine.OnLog;
    const TTraceLogFunction tracePane = engine.OnTrace;
    engine.OnLog = [&](const std::string& line) {
        logPane(line);
        // A "Lösche" line must come while its file still exists; the name is kept for the trace
        // check below.
        if (line.starts_with("Lösche ")) {
            announced = line.substr(std::string("Lösche ").size());
            if (!test.exists(announced))
                outOfStep.push_back("gone before announced: " + announced);
        }
    };
    engine.OnTrace = [&](const std::string& line) {
        tracePane(line);
        // A success reported while the announced file still exists means the report ran ahead of
        // the deletion.
        if (line == "FileAction: Filedeletion successful" && test.exists(announced))
            outOfStep.push_back("there after its success: " + announced);
    };
    {
        test_support::FileSizeLimit limit(4096);
        EXPECT_TRUE(RunLine(engine, "file|delete|C:\\T\\*.tmp|++", {"file|" + kept}));
    }
    engine.OnLog = logPane;
    engine.OnTrace = tracePane;
    EXPECT_EQ(outOfStep, std::vector<std::string>());
    const std::map<std::string, std::string> outcomes = OutcomesInPlace(log.lines);
    // The 300 numbered files plus big.tmp.
    EXPECT_EQ(outcomes.size(), std::size_t(count + 1));
    for (int i = 0; i < count; ++i) {
        const std::string file = name(i);
        const std::string expected = file == kept ? "geschützt"
                                     : file == held
                                         ? "Aktion Datei: Fehler > Datei blockiert, überspringe"
                                         : "FileAction: Filedeletion successful";
        EXPECT_EQ(outcomes.count(file) ? outcomes.at(file) : "", expected) << file;
        EXPECT_EQ(test.exists(file), file == kept || file == held) << file;
    }
    EXPECT_EQ(outcomes.count(big) ? outcomes.at(big) : "",
              "Aktion Datei: Fehler > Fehler beim Überschreiben");
    const std::string bigNow = test.content(big);
    EXPECT_EQ(bigNow.size(), 8192u);
    // The first 4096 bytes no longer match the original, so the overwrite ran in place before it
    // failed.
    EXPECT_NE(bigNow.substr(0, 4096), std::string(4096, 'o')); // overwritten in place so far
    // 5 × 298 = 1490: the files that were deleted. The protected file is never counted, and the
    // sizes of the held file and big.tmp were taken back.
    EXPECT_EQ(engine.CollectedSize(), 5 * (count - 2));
}

// A walk never descends into a link: a link elsewhere does not reach that tree, a loop does
// not list a file again. The files are counted and destroyed once, without errors.
TEST_F(FileActions, RecursiveDeleteDoesNotFollowLinksToFolders) {
    test.put("C:\\T\\a.txt", "aaaa");
    test.put("C:\\Other\\o.txt", "other");
    ASSERT_EQ(symlink("../Other", (test.host("C:\\T") + "/lnk").c_str()), 0);
    ASSERT_EQ(symlink(".", (test.host("C:\\T") + "/loop").c_str()), 0);
    engine.SetCollectionMode(true);
    EXPECT_TRUE(RunLine(engine, "file|delete|C:\\T\\*.*|++"));
    EXPECT_EQ(engine.CollectedSize(), 4);
    engine.SetCollectionMode(false);
    EXPECT_TRUE(RunLine(engine, "file|delete|C:\\T\\*.*|++"));
    EXPECT_EQ(std::count(log.lines.begin(), log.lines.end(), "Lösche C:\\T\\a.txt"), 1);
    EXPECT_EQ(std::count_if(log.lines.begin(), log.lines.end(),
                            [](const std::string& line) { return line.starts_with("Lösche"); }),
              1);
    EXPECT_FALSE(Contains(log.lines, "Aktion Datei: Fehler > Datei blockiert, überspringe"));
    EXPECT_FALSE(test.exists("C:\\T\\a.txt"));
    EXPECT_EQ(test.content("C:\\Other\\o.txt"), "other");
}

// An unknown sub-type writes both a trace line and a log line, answers false and ends before
// "FileAction: END".
TEST_F(FileActions, UnknownTypeAndListFailures) {
    EXPECT_FALSE(RunLine(engine, "file|shred|C:\\T\\*.tmp|-"));
    EXPECT_TRUE(Contains(log.lines, "FileAction: type unknown shred"));
    EXPECT_TRUE(Contains(log.lines, "Aktion Datei: Fehler - Typ unbekannt > shred"));
    EXPECT_FALSE(Contains(log.lines, "FileAction: END"));
}

// Report announces both files without deleting, writes no "File is" line and counts 5 + 3 = 8
// bytes, leaving out the protected file. Collection mode adds another 8, giving 16, so the count
// carries across runs. A copy line answers false there and creates nothing.
TEST_F(FileActions, ReportAndCollectionModeChangeNothing) {
    test.put("C:\\T\\a.tmp", "12345");
    test.put("C:\\T\\sub\\b.tmp", "123");
    test.put("C:\\T\\keep.tmp", "1234567");
    engine.SetReport(true);
    EXPECT_TRUE(RunLine(engine, "file|delete|C:\\T\\*.tmp|++", {"file|C:\\T\\keep.tmp"}));
    EXPECT_TRUE(Contains(log.lines, "Lösche C:\\T\\a.tmp"));
    EXPECT_TRUE(Contains(log.lines, "Lösche C:\\T\\sub\\b.tmp"));
    EXPECT_FALSE(Contains(log.lines, "FileAction: File is C:\\T\\a.tmp"));
    EXPECT_EQ(engine.CollectedSize(), 8);
    EXPECT_TRUE(test.exists("C:\\T\\a.tmp"));

    engine.SetReport(false);
    engine.SetCollectionMode(true);
    log.lines.clear();
    EXPECT_TRUE(RunLine(engine, "file|delete|C:\\T\\*.tmp|++", {"file|C:\\T\\keep.tmp"}));
    EXPECT_EQ(engine.CollectedSize(), 16);
    EXPECT_FALSE(RunLine(engine, "file|copy|C:\\T\\*.tmp|C:\\Copy"));
    // Only the protected-item event speaks while collecting.
    EXPECT_EQ(log.lines, (Lines{ProtectedItemLine("C:\\T\\keep.tmp")}));
    EXPECT_TRUE(test.exists("C:\\T\\a.tmp"));
    EXPECT_FALSE(test.exists("C:\\Copy"));
}

TEST_F(FileActions, AgeTestSkipsRecentFilesSilently) {
    test.put("C:\\T\\recent.tmp", "new");
    test.put("C:\\T\\old.tmp", "old!");
    // Ten days back, well beyond the three days set below, while recent.tmp keeps its fresh time.
    const FILETIME tenDaysAgo = FileTimeFromTimespec(timespec{time(nullptr) - 10 * 24 * 3600, 0});
    ASSERT_TRUE(test.machine().files().setFileTimes("C:\\T\\old.tmp", std::nullopt, tenDaysAgo,
                                                    std::nullopt));
    engine.SetDaysUntilDelete(3);
    EXPECT_TRUE(RunLine(engine, "file|delete|C:\\T\\*.tmp|-"));
    EXPECT_TRUE(test.exists("C:\\T\\recent.tmp"));
    EXPECT_FALSE(test.exists("C:\\T\\old.tmp"));
    // Only "old!" is counted; the recent file is skipped without a "Lösche" line.
    EXPECT_EQ(engine.CollectedSize(), 4);
    EXPECT_FALSE(Contains(log.lines, "Lösche C:\\T\\recent.tmp"));
}

// Both files get read-only, hidden and system. The held one is skipped with the blocked line and
// keeps its content and attributes, while the free one, with those attributes cleared, is deleted.
TEST_F(FileActions, HeldFileIsSkippedAndKeepsItsAttributes) {
    test.put("C:\\T\\held.tmp", "held");
    test.put("C:\\T\\free.tmp", "free");
    FileSystem& files = test.machine().files();
    const uint32_t attributes =
        FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
    ASSERT_TRUE(files.setFileAttributes("C:\\T\\held.tmp", attributes));
    ASSERT_TRUE(files.setFileAttributes("C:\\T\\free.tmp", attributes));
    HeldOpen holder(test.host("C:\\T\\held.tmp"));
    ASSERT_TRUE(holder.opened());

    EXPECT_TRUE(RunLine(engine, "file|delete|C:\\T\\*.tmp|-"));
    EXPECT_TRUE(Contains(log.lines, "Aktion Datei: Fehler > Datei blockiert, überspringe"));
    EXPECT_EQ(test.content("C:\\T\\held.tmp"), "held");
    EXPECT_EQ(files.getFileAttributes("C:\\T\\held.tmp") & attributes, attributes);
    EXPECT_FALSE(test.exists("C:\\T\\free.tmp")); // read-only, hidden, system cleared first
    EXPECT_EQ(engine.CollectedSize(), 4);         // the held file's size was taken back
}

// A free file loses read-only but keeps archive, and a missing file is not free.
TEST_F(FileActions, IsFileFreeClearsBlockingAttributesOfAFreeFile) {
    test.put("C:\\T\\a.tmp", "x");
    FileSystem& files = test.machine().files();
    ASSERT_TRUE(
        files.setFileAttributes("C:\\T\\a.tmp", FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE));
    EXPECT_TRUE(IsFileFree(test.machine(), "C:\\T\\a.tmp"));
    EXPECT_EQ(files.getFileAttributes("C:\\T\\a.tmp"), uint32_t(FILE_ATTRIBUTE_ARCHIVE));
    EXPECT_FALSE(IsFileFree(test.machine(), "C:\\T\\missing.tmp"));
}

TEST_F(FileActions, RebootDeleteSchedulesUnprotectedFiles) {
    test.machine().setElevated(true); // writing PendingFileRenameOperations needs it
    test.put("C:\\T\\a.tmp", "a");
    test.put("C:\\T\\keep.tmp", "k");
    // keep.tmp is protected, yet its "Lösche nach Systemneustart" and Rebootdelete lines are still
    // written.
    EXPECT_TRUE(RunLine(engine, "file|rebootdelete|C:\\T\\*.tmp|-", {"file|C:\\T\\keep.tmp"}));
    EXPECT_TRUE(Contains(log.lines, "Lösche nach Systemneustart C:\\T\\keep.tmp"));
    EXPECT_TRUE(Contains(log.lines, "FileAction: Rebootdelete C:\\T\\keep.tmp"));
    EXPECT_TRUE(Contains(log.lines, "FileAction: Rebootdelete C:\\T\\a.tmp"));
    EXPECT_EQ(PendingFileRenameStrings(test.machine().registry()),
              (std::vector<std::string>{"\\??\\C:\\T\\a.tmp", ""}));
    EXPECT_TRUE(test.exists("C:\\T\\a.tmp"));
}

// The new name is taken relative to the source's folder. Wildcards answer false. A missing source
// and a failing rename each answer true with an error line.
TEST_F(FileActions, Rename) {
    test.put("C:\\T\\a.tmp", "a");
    test.put("C:\\T\\b.tmp", "b");
    EXPECT_TRUE(RunLine(engine, "file|rename|C:\\T\\a.tmp|renamed.txt"));
    EXPECT_TRUE(Contains(log.lines, "Benenne Datei um von C:\\T\\a.tmp nach C:\\T\\renamed.txt"));
    EXPECT_EQ(test.content("C:\\T\\renamed.txt"), "a");

    log.lines.clear();
    EXPECT_FALSE(RunLine(engine, "file|rename|C:\\T\\*.*|x.txt"));
    EXPECT_TRUE(
        Contains(log.lines, "Aktion Datei: Fehler - Aktion rename darf keine Wildcards enthalten"));
    EXPECT_TRUE(RunLine(engine, "file|rename|C:\\T\\missing.tmp|x.txt"));
    EXPECT_TRUE(
        Contains(log.lines,
                 "Aktion Datei: Fehler - umzubenennende Datei existiert nicht C:\\T\\missing.tmp"));

    // Protected: logged, not renamed. A rename that fails says so.
    EXPECT_TRUE(RunLine(engine, "file|rename|C:\\T\\b.tmp|c.tmp", {"file|C:\\T\\b.tmp"}));
    EXPECT_TRUE(test.exists("C:\\T\\b.tmp"));
    // The rename fails because renamed.txt already exists, so its content stays "a".
    EXPECT_TRUE(RunLine(engine, "file|rename|C:\\T\\b.tmp|renamed.txt"));
    EXPECT_TRUE(Contains(log.lines, "Aktion Datei: Fehler - Umbenennen von C:\\T\\b.tmp nach "
                                    "C:\\T\\renamed.txt"));
    EXPECT_EQ(test.content("C:\\T\\renamed.txt"), "a");

    // A new name that leads through a link into a protected folder is a protected destination.
    test.put("C:\\Keep\\k.txt", "k");
    ASSERT_EQ(symlink("../Keep", (test.host("C:\\T") + "/lnk").c_str()), 0);
    // The link leads into the protected C:\Keep, so the rename is refused and b.tmp stays where it
    // was.
    EXPECT_TRUE(RunLine(engine, "file|rename|C:\\T\\b.tmp|lnk\\b.tmp", {"path|C:\\Keep"}));
    EXPECT_TRUE(test.exists("C:\\T\\b.tmp"));
    EXPECT_FALSE(test.exists("C:\\Keep\\b.tmp"));
}

// Copy rebuilds each file's path relative to the source below the target, and leaves out protected
// sources. It overwrites existing destinations unless they are protected, while move never
// replaces: the second move fails, says so, and the source keeps its content.
TEST_F(FileActions, CopyAndMoveRebaseBelowTheTarget) {
    test.put("C:\\Src\\a.txt", "a");
    test.put("C:\\Src\\sub\\b.txt", "b");
    test.put("C:\\Src\\keep.txt", "k");
    EXPECT_TRUE(RunLine(engine, "file|copy|C:\\Src\\*.txt|C:\\Dst|++", {"file|C:\\Src\\keep.txt"}));
    EXPECT_TRUE(Contains(log.lines, "Kopiere Datei C:\\Src\\sub\\b.txt nach C:\\Dst\\sub\\b.txt"));
    EXPECT_EQ(test.content("C:\\Dst\\a.txt"), "a");
    EXPECT_EQ(test.content("C:\\Dst\\sub\\b.txt"), "b");
    EXPECT_FALSE(test.exists("C:\\Dst\\keep.txt"));

    // A copy overwrites an existing destination, unless that one is protected.
    test.put("C:\\Src\\a.txt", "a2");
    test.put("C:\\Src\\sub\\b.txt", "b2");
    EXPECT_TRUE(RunLine(engine, "file|copy|C:\\Src\\*.txt|C:\\Dst|++", {"file|C:\\Dst\\a.txt"}));
    EXPECT_EQ(test.content("C:\\Dst\\a.txt"), "a");
    EXPECT_EQ(test.content("C:\\Dst\\sub\\b.txt"), "b2");

    // Move does not replace: the existing destination stays, the failure is said.
    log.lines.clear();
    EXPECT_TRUE(RunLine(engine, "file|move|C:\\Src\\*.txt|C:\\Moved|++"));
    EXPECT_EQ(test.content("C:\\Moved\\sub\\b.txt"), "b2");
    EXPECT_FALSE(test.exists("C:\\Src\\sub\\b.txt"));
    EXPECT_TRUE(Contains(log.lines, "Verschiebe Datei C:\\Src\\a.txt nach C:\\Moved\\a.txt"));
    test.put("C:\\Src\\a.txt", "again");
    EXPECT_TRUE(RunLine(engine, "file|move|C:\\Src\\a.txt|C:\\Moved|-"));
    EXPECT_TRUE(Contains(log.lines, "Aktion Datei: Fehler - Verschieben von C:\\Src\\a.txt nach "
                                    "C:\\Moved\\a.txt"));
    EXPECT_EQ(test.content("C:\\Src\\a.txt"), "again");
}

// In Report mode the destination folders are still created, but no file is copied into them.
TEST_F(FileActions, CopyInReportModeCreatesOnlyTheDestinationFolders) {
    test.put("C:\\Src\\sub\\b.txt", "b");
    engine.SetReport(true);
    EXPECT_TRUE(RunLine(engine, "file|copy|C:\\Src\\*.txt|C:\\Dst|++"));
    EXPECT_TRUE(Contains(log.lines, "Kopiere Datei C:\\Src\\sub\\b.txt nach C:\\Dst\\sub\\b.txt"));
    EXPECT_TRUE(test.machine().files().directoryExists("C:\\Dst\\sub"));
    EXPECT_FALSE(test.exists("C:\\Dst\\sub\\b.txt"));
}

// A file standing where a target folder must go fails the copy with the folder error. A standard
// user cannot create a folder below C:\Windows, so that move fails and the source stays.
TEST_F(FileActions, TargetFoldersThatCannotBeCreated) {
    test.put("C:\\Src\\a.txt", "a");
    test.put("C:\\Blocker", "a file where a folder should go");
    EXPECT_FALSE(RunLine(engine, "file|copy|C:\\Src\\*.txt|C:\\Blocker\\Dst|-"));
    EXPECT_TRUE(Contains(log.lines, "Aktion Datei: Fehler - Kann Zielverzeichnis nicht erstellen "
                                    "C:\\Blocker\\Dst"));
    // A standard user may not create folders below Windows.
    EXPECT_FALSE(RunLine(engine, "file|move|C:\\Src\\*.txt|C:\\Windows\\Dst|-"));
    EXPECT_TRUE(test.exists("C:\\Src\\a.txt"));
}

} // namespace
