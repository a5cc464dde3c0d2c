// Snapshots of a machine and their difference: every kind of change is found with its facts
// before and after, and a machine that was only read shows none.
#include "platform/files/HostFileMetadata.h"
#include "platform/registry/RegValueData.h"
#include "platform/services/ServiceManager.h"
#include "platform/snapshot/SnapshotDifference.h"
#include "tests/support/TestMachine.h"

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using namespace platform;

// The path is relative to HKEY_CURRENT_USER, but the snapshot reports it under HKEY_USERS followed
// by the user's SID, as the expected paths show.
constexpr const char* kRun = "Software\\Snap";

class MachineSnapshotTest : public ::testing::Test {
protected:
    // Seeds the files and values that the tests change. "twelve bytes" is 12 bytes long and
    // "short" is 5, the sizes the expected rows give as before.
    void SetUp() override {
        base.writeFile("C:\\Data\\gone.txt", "twelve bytes");
        base.writeFile("C:\\Data\\grow.txt", "short");
        base.writeFile("C:\\Data\\hide.txt", "x");
        base.writeFile("C:\\Data\\born.txt", "x");
        base.writeFile("C:\\Data\\Old\\inner.txt", "inner");
        base.setString(HKEY_CURRENT_USER, kRun, "Keep", "same");
        base.setString(HKEY_CURRENT_USER, kRun, "Change", "before");
        base.setDword(HKEY_CURRENT_USER, kRun, "Drop", 7);
        base.setDword(HKEY_CURRENT_USER, std::string(kRun) + "\\Sub", "Inner", 1);
    }

    // The optional returned by hostPath is dereferenced without a check. It is called only with
    // paths on the machine's C drive.
    std::string host(const std::string& windowsPath) {
        return *base.machine().hostPath(windowsPath);
    }

    // Answers the first change with exactly this path, or nullptr when there is none.
    const MachineChange* find(const std::vector<MachineChange>& changes, const std::string& path) {
        for (const MachineChange& change : changes)
            if (change.path == path)
                return &change;
        return nullptr;
    }

    static std::string fact(const ChangeFacts& facts, const std::string& name) {
        for (const auto& [key, value] : facts)
            if (key == name)
                return value;
        return "<none>";
    }

    test_support::TestMachine base;
};

TEST_F(MachineSnapshotTest, MachineThatWasOnlyReadShowsNoChange) {
    const MachineSnapshot before = TakeSnapshot(base.machine());
    // Reading moves access times (set them explicitly, as relatime may not), and the registry.
    std::ifstream(host("C:\\Data\\grow.txt")).get();
    FileTimes times;
    ASSERT_TRUE(ReadTimes(host("C:\\Data\\hide.txt"), times));
    // Only the access time is given, moved forward from its current value, so the snapshot must
    // ignore access times.
    ASSERT_TRUE(WriteTimes(host("C:\\Data\\hide.txt"), std::nullopt, times.lastAccess + 1'000'000,
                           std::nullopt));
    RegKey key;
    ASSERT_EQ(base.machine().registry().openKey(HKEY_CURRENT_USER, kRun, KEY_READ, key), 0u);
    uint32_t type = 0;
    std::string data;
    EXPECT_EQ(key.queryValue("Keep", type, data), 0u);
    // Asking the service manager for a state changes none.
    ServiceStatus status;
    // A manager opened with just connect rights is enough to query a state.
    ASSERT_TRUE(ServiceControlManager::open(base.machine(), "", SC_MANAGER_CONNECT)
                    ->openService("Spooler", SERVICE_QUERY_STATUS)
                    ->queryServiceStatus(status));

    // Any change reported here fails the test and names its path.
    const std::vector<MachineChange> changes = Difference(before, TakeSnapshot(base.machine()));
    for (const MachineChange& change : changes)
        ADD_FAILURE() << "unexpected change of " << change.path;
}

TEST_F(MachineSnapshotTest, EveryKindOfChangeWithItsBeforeAndAfter) {
    const MachineSnapshot before = TakeSnapshot(base.machine());

    fs::remove(host("C:\\Data\\gone.txt"));
    // Appending " and longer", 11 bytes, to "short", 5 bytes, gives the size of 16 expected below.
    std::ofstream(host("C:\\Data\\grow.txt"), std::ios::app) << " and longer";
    ASSERT_TRUE(WriteAttributes(host("C:\\Data\\hide.txt"), FILE_ATTRIBUTE_HIDDEN));
    // The creation time is set through the machine's file layer, not on the host file. The
    // born.txt check below expects it to show as a change of "created".
    ASSERT_TRUE(base.machine().files().setFileTimes("C:\\Data\\born.txt", 120000000000000000ULL,
                                                    std::nullopt, std::nullopt));
    // Removing the folder must report both the folder and the file inside it.
    fs::remove_all(host("C:\\Data\\Old"));
    base.writeFile("C:\\Data\\New\\made.txt", "0123456789");
    // The link is relative and is recorded with its target text as written, "../grow.txt".
    fs::create_symlink("../grow.txt", host("C:\\Data\\New") + "/link");
    base.setString(HKEY_CURRENT_USER, kRun, "Change", "after");
    base.setDword(HKEY_CURRENT_USER, kRun, "Added", 3);
    RegKey run;
    // A registry with full rights is needed here to delete a value and a whole subkey.
    auto registry = base.machine().registry().withFullRights();
    ASSERT_EQ(registry->openKey(HKEY_CURRENT_USER, kRun, KEY_ALL_ACCESS, run), 0u);
    ASSERT_EQ(run.deleteValue("Drop"), 0u);
    ASSERT_EQ(registry->deleteKey(HKEY_CURRENT_USER, std::string(kRun) + "\\Sub"), 0u);
    const std::string service = "SYSTEM\\CurrentControlSet\\Services\\SnapSvc";
    // 16 is SERVICE_WIN32_OWN_PROCESS and 3 is SERVICE_DEMAND_START, so this key counts as a new
    // service whose Start fact is "3".
    base.setDword(HKEY_LOCAL_MACHINE, service, "Type", 16);
    base.setDword(HKEY_LOCAL_MACHINE, service, "Start", 3);
    ServiceStatus stopped;
    // Connect rights with administrator service rights are enough to stop Spooler, which changes
    // the service's state fact.
    ASSERT_TRUE(ServiceControlManager::open(base.machine(), "", SC_MANAGER_CONNECT,
                                            ServiceRights::Administrator)
                    ->openService("Spooler", SERVICE_STOP)
                    ->controlService(SERVICE_CONTROL_STOP, stopped));

    const std::vector<MachineChange> changes = Difference(before, TakeSnapshot(base.machine()));

    // Rows with an empty fact name check only area, kind and what, as for folders and keys, which
    // carry no facts here.
    const struct {
        std::string path;
        ChangeArea area;
        ChangeKind kind;
        std::string what;
        std::string fact, before, after;
    } expected[] = {
        {"C:\\Data\\gone.txt", ChangeArea::File, ChangeKind::Removed, "file", "size", "12",
         "<none>"},
        {"C:\\Data\\grow.txt", ChangeArea::File, ChangeKind::Changed, "file", "size", "5", "16"},
        {"C:\\Data\\hide.txt", ChangeArea::File, ChangeKind::Changed, "file", "attributes", "0x80",
         "0x2"},
        {"C:\\Data\\Old", ChangeArea::File, ChangeKind::Removed, "folder", "", "", ""},
        {"C:\\Data\\Old\\inner.txt", ChangeArea::File, ChangeKind::Removed, "file", "size", "5",
         "<none>"},
        {"C:\\Data\\New", ChangeArea::File, ChangeKind::Added, "folder", "", "", ""},
        {"C:\\Data\\New\\made.txt", ChangeArea::File, ChangeKind::Added, "file", "size", "<none>",
         "10"},
        {"C:\\Data\\New\\link", ChangeArea::File, ChangeKind::Added, "link", "target", "<none>",
         "../grow.txt"},
        {"HKEY_USERS\\" + base.machine().config().userSid + "\\Software\\Snap\\[Change]",
         ChangeArea::Registry, ChangeKind::Changed, "value", "data", "before", "after"},
        {"HKEY_USERS\\" + base.machine().config().userSid + "\\Software\\Snap\\[Added]",
         ChangeArea::Registry, ChangeKind::Added, "value", "type", "<none>", "REG_DWORD"},
        {"HKEY_USERS\\" + base.machine().config().userSid + "\\Software\\Snap\\[Drop]",
         ChangeArea::Registry, ChangeKind::Removed, "value", "data", "0x7", "<none>"},
        {"HKEY_USERS\\" + base.machine().config().userSid + "\\Software\\Snap\\Sub",
         ChangeArea::Registry, ChangeKind::Removed, "key", "", "", ""},
        {"SnapSvc", ChangeArea::Service, ChangeKind::Added, "service", "Start", "<none>", "3"},
        {"Spooler", ChangeArea::Service, ChangeKind::Changed, "service", "state", "RUNNING",
         "STOPPED"},
    };
    for (const auto& want : expected) {
        // Names the expected path in every failure inside this loop.
        SCOPED_TRACE(want.path);
        const MachineChange* change = find(changes, want.path);
        ASSERT_NE(change, nullptr);
        EXPECT_EQ(change->area, want.area);
        EXPECT_EQ(change->kind, want.kind);
        EXPECT_EQ(change->what, want.what);
        if (!want.fact.empty()) {
            EXPECT_EQ(fact(change->before, want.fact), want.before);
            EXPECT_EQ(fact(change->after, want.fact), want.after);
        }
    }
    EXPECT_EQ(find(changes, "C:\\Data\\grow.txt")->bytesAfter, 16u);
    // A creation time set for Windows wins over the file's birth time.
    const MachineChange* born = find(changes, "C:\\Data\\born.txt");
    ASSERT_NE(born, nullptr);
    // The expected date is how the creation time written above is displayed.
    EXPECT_EQ(fact(born->after, "created"), "1981-04-07 21:20:00");
    EXPECT_NE(fact(born->before, "created"), fact(born->after, "created"));
    // An unchanged value produces no entry at all.
    EXPECT_EQ(find(changes,
                   "HKEY_USERS\\" + base.machine().config().userSid + "\\Software\\Snap\\[Keep]"),
              nullptr);
}

// The rewrite keeps the length of 5 bytes. The 20 ms pause makes the write time move, and it is
// then set back, so size and times match the first snapshot.
TEST_F(MachineSnapshotTest, RewriteThatKeepsSizeAndTimesIsFoundByContent) {
    const std::string file = host("C:\\Data\\grow.txt");
    const MachineSnapshot before = TakeSnapshot(base.machine());
    FileTimes times;
    ASSERT_TRUE(ReadTimes(file, times));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::ofstream(file, std::ios::trunc) << "SHORT";
    ASSERT_TRUE(WriteTimes(file, std::nullopt, times.lastAccess, times.lastWrite));
    const MachineSnapshot after = TakeSnapshot(base.machine());

    EXPECT_TRUE(Difference(before, after).empty()) << "size and times alone cannot tell";
    const auto changes =
        Difference(before, after, [](const FileEntry&, const FileEntry&) { return true; });
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].path, "C:\\Data\\grow.txt");
    EXPECT_EQ(fact(changes[0].after, "content"), "changed");
}

TEST_F(MachineSnapshotTest, LinksAreEntriesAndNeverFollowed) {
    test_support::TempFolder outside("tralvine-outside");
    std::ofstream(outside.path() / "secret.txt") << "outside";
    // One link leads outside the machine and one loops back to its own folder. The snapshot must
    // record both as links and descend into neither.
    fs::create_directory_symlink(outside.path(), host("C:\\Data") + "/out");
    fs::create_directory_symlink(".", host("C:\\Data") + "/loop");

    const MachineSnapshot snapshot = TakeSnapshot(base.machine());
    ASSERT_TRUE(snapshot.files.count("C:\\Data\\out"));
    EXPECT_EQ(snapshot.files.at("C:\\Data\\out").kind, FileEntryKind::Link);
    // The target is the host path the link was made with.
    EXPECT_EQ(snapshot.files.at("C:\\Data\\out").linkTarget, outside.str());
    EXPECT_FALSE(snapshot.files.count("C:\\Data\\out\\secret.txt"));
    EXPECT_FALSE(snapshot.files.count("C:\\Data\\loop\\grow.txt"));
}

TEST_F(MachineSnapshotTest, ProcessesRunningFromTheMachinesDrives) {
    // A copy of sleep placed on the machine's C drive, so its process is one the snapshot can name
    // by Windows path.
    const std::string image = host("C:\\Windows") + "/waiter.exe";
    fs::copy_file("/bin/sleep", image);
    const MachineSnapshot before = TakeSnapshot(base.machine());
    pid_t pid = 0;
    char arg0[] = "waiter.exe";
    char arg1[] = "30";
    char* argv[] = {arg0, arg1, nullptr};
    ASSERT_EQ(posix_spawn(&pid, image.c_str(), nullptr, nullptr, argv, environ), 0);
    // The snapshot is taken while the process is alive. It is killed and reaped only afterwards,
    // so that the next snapshot sees it gone.
    const MachineSnapshot running = TakeSnapshot(base.machine());
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);

    const auto changes = Difference(before, running);
    // Process changes are keyed by the pid, a space, and the Windows image path.
    const std::string path = std::to_string(pid) + " C:\\Windows\\waiter.exe";
    const MachineChange* started = find(changes, path);
    ASSERT_NE(started, nullptr);
    EXPECT_EQ(started->kind, ChangeKind::Added);
    EXPECT_EQ(fact(started->after, "image"), "C:\\Windows\\waiter.exe");
    // Relies on the ended process being the first change between the running snapshot and a new
    // one.
    EXPECT_EQ(Difference(running, TakeSnapshot(base.machine())).front().kind, ChangeKind::Removed);
}

} // namespace
