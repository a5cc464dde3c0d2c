// A simulated run (Report) changes nothing on the machine: content, attributes and times of
// every file and folder of the drive are the same before and after, the registry holds no
// pending deletion; only the destination folders that copy and move create are new.
#include "platform/machine/DelayedRename.h"
#include "tests/engine/support/CurrentTestMachine.h"
#include "tests/engine/support/HostEntryState.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <sys/stat.h>

namespace {

using engine_testing::CurrentTestMachine;
using engine_testing::HostEntryState;
using engine_testing::RunLine;
using engine_testing::SameTime;
using engine_testing::SnapshotHostTree;
namespace fs = std::filesystem;

// Listing a folder moves its access time (the snapshot itself lists them): folders are
// compared without it, files with it.
bool Unchanged(const HostEntryState& a, const HostEntryState& b) {
    return a.mode == b.mode && a.size == b.size &&
           (S_ISDIR(a.mode) || SameTime(a.atime, b.atime)) && SameTime(a.mtime, b.mtime) &&
           SameTime(a.ctime, b.ctime) && a.dosAttributes == b.dosAttributes &&
           a.content == b.content;
}

TEST(SimulationChangesNothing, EveryFileAndPathLineInReportMode) {
    CurrentTestMachine test(platform::MachineOptions{"win10", true, "User"});
    const std::string temp = test.machine().expandEnvironmentStrings("%TEMP%");
    test.put("C:\\Src\\a.tmp", "a");
    test.put("C:\\Src\\sub\\b.log", "bb");
    test.put("C:\\Src\\sub\\deeper\\c.txt", "ccc");
    test.put(temp + "\\X\\d.tmp", "dddd");
    ASSERT_TRUE(test.machine().files().setFileAttributes(
        "C:\\Src\\a.tmp", platform::FILE_ATTRIBUTE_READONLY | platform::FILE_ATTRIBUTE_HIDDEN |
                              platform::FILE_ATTRIBUTE_SYSTEM));
    const platform::FILETIME old =
        platform::FileTimeFromTimespec(timespec{time(nullptr) - 30 * 24 * 3600, 0});
    ASSERT_TRUE(test.machine().files().setFileTimes("C:\\Src\\sub\\b.log", old, old, old));

    const fs::path drive = test.folder() / "machine" / "drive_c";
    const auto before = SnapshotHostTree(drive);
    TMagicCleaner engine(test.machine());
    engine.SetReport(true);
    for (const char* line : {
             "file|delete|C:\\Src\\*.*|++",
             "file|delete|C:/Src/*.tmp;*.log|-",
             "file|rebootdelete|C:\\Src\\*.*|++",
             "file|rename|C:\\Src\\a.tmp|renamed.tmp",
             "file|move|C:\\Src\\*.*|C:\\Moved|++",
             "file|copy|C:\\Src\\*.*|C:\\Copied|++",
             "path|deletepath|%TEMP%",
             "path|deletepath|C:\\Src|INCLUDEPATH",
             "path|createpath|C:\\Created\\Folder",
         })
        EXPECT_TRUE(RunLine(engine, line)) << line;
    engine.SetDaysUntilDelete(3);
    EXPECT_TRUE(RunLine(engine, "file|delete|C:\\Src\\*.*|++"));
    const auto after = SnapshotHostTree(drive);

    std::set<std::string> created;
    for (const auto& [path, state] : after) {
        auto it = before.find(path);
        if (it == before.end())
            created.insert(fs::relative(path, drive).string());
        else
            EXPECT_TRUE(Unchanged(it->second, state)) << path;
    }
    for (const auto& [path, state] : before)
        EXPECT_TRUE(after.count(path)) << "gone: " << path;
    EXPECT_EQ(created, (std::set<std::string>{"Moved", "Moved/sub", "Moved/sub/deeper", "Copied",
                                              "Copied/sub", "Copied/sub/deeper"}));
    EXPECT_TRUE(PendingFileRenameStrings(test.machine().registry()).empty());
}

} // namespace
