// A simulated run (Report) changes nothing on the machine: content, attributes and times of
// every file and folder of the drive are the same before and after, the registry holds no
// pending deletion; only the destination folders that copy and move create are new.
#include "platform/machine/DelayedRename.h"
#include "tests/engine/support/CurrentTestMachine.h"

#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

using engine_testing::CurrentTestMachine;
using engine_testing::RunLine;
namespace fs = std::filesystem;

struct EntryState {
    mode_t mode = 0;
    off_t size = 0;
    timespec atime{}, mtime{}, ctime{};
    std::string dosAttributes;
    std::string content;

    bool operator==(const EntryState& o) const {
        auto same = [](const timespec& a, const timespec& b) {
            return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
        };
        // Listing a folder moves its access time (the snapshot itself lists them): folders
        // are compared without it, files with it.
        return mode == o.mode && size == o.size && (S_ISDIR(mode) || same(atime, o.atime)) &&
               same(mtime, o.mtime) && same(ctime, o.ctime) && dosAttributes == o.dosAttributes &&
               content == o.content;
    }
};

// Every entry below `root`; contents are read without touching access times.
std::map<std::string, EntryState> Snapshot(const fs::path& root) {
    std::map<std::string, EntryState> entries;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        const std::string path = entry.path().string();
        EntryState state;
        struct stat st;
        if (lstat(path.c_str(), &st) != 0)
            continue;
        state.mode = st.st_mode;
        state.size = st.st_size;
        state.atime = st.st_atim;
        state.mtime = st.st_mtim;
        state.ctime = st.st_ctim;
        char attributes[64];
        const ssize_t n = lgetxattr(path.c_str(), "user.DOSATTRIB", attributes, sizeof attributes);
        if (n > 0)
            state.dosAttributes.assign(attributes, static_cast<std::size_t>(n));
        if (S_ISREG(st.st_mode)) {
            const int fd = open(path.c_str(), O_RDONLY | O_NOATIME);
            char buffer[4096];
            for (ssize_t got; fd >= 0 && (got = read(fd, buffer, sizeof buffer)) > 0;)
                state.content.append(buffer, static_cast<std::size_t>(got));
            if (fd >= 0)
                close(fd);
        }
        entries[path] = state;
    }
    return entries;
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
    const auto before = Snapshot(drive);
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
    const auto after = Snapshot(drive);

    std::set<std::string> created;
    for (const auto& [path, state] : after) {
        auto it = before.find(path);
        if (it == before.end())
            created.insert(fs::relative(path, drive).string());
        else
            EXPECT_TRUE(it->second == state) << path;
    }
    for (const auto& [path, state] : before)
        EXPECT_TRUE(after.count(path)) << "gone: " << path;
    EXPECT_EQ(created, (std::set<std::string>{"Moved", "Moved/sub", "Moved/sub/deeper", "Copied",
                                              "Copied/sub", "Copied/sub/deeper"}));
    EXPECT_TRUE(PendingFileRenameStrings(test.machine().registry()).empty());
}

} // namespace
