// Property: whatever a file or path line says and however it writes its paths, no protected item
// is destroyed, changed, renamed, moved or scheduled, and nothing outside the machine changes.
// Random trees and protected items (fixed seeds) with links inside and out of the machine, a
// loop, links to a protected folder and a protected file, hard links to files outside the
// machine and to a protected file; lines of every sub-type with "." and ".." in their paths, run
// as a size collection, simulated and for real. A simulation's "Lösche" lines are exactly the
// files the real run then destroys, and the collection counts exactly their sizes.
#include "platform/machine/DelayedRename.h"
#include "tests/engine/support/CurrentTestMachine.h"
#include "tests/engine/support/EngineTestMachine.h"
#include "tests/engine/support/HostEntryState.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <random>
#include <set>
#include <sys/stat.h>
#include <sys/xattr.h>

namespace {

using engine_testing::CurrentTestMachine;
using engine_testing::HostEntryState;
using engine_testing::LogCapture;
using engine_testing::ReadHostEntryState;
using engine_testing::SameTime;
using engine_testing::SnapshotHostTree;
namespace fs = std::filesystem;

constexpr int kSeeds = 24;
constexpr int kLinesPerSeed = 4;

// What must not change about a host entry. The status-change time may: removing another name
// of a file changes its status. A folder's access time moves when it is listed, a link's when
// it is read.
bool Unchanged(const HostEntryState& a, const HostEntryState& b) {
    return a.device == b.device && a.inode == b.inode && a.mode == b.mode &&
           (S_ISDIR(a.mode) || S_ISLNK(a.mode) || SameTime(a.atime, b.atime)) &&
           SameTime(a.mtime, b.mtime) && a.dosAttributes == b.dosAttributes &&
           a.content == b.content;
}

bool Unchanged(const std::map<std::string, HostEntryState>& a,
               const std::map<std::string, HostEntryState>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const auto& x, const auto& y) {
        return x.first == y.first && Unchanged(x.second, y.second);
    });
}

// The machine: a random tree below C:\P, a protected folder C:\Keep, and beside C:\P\x:
//   loop -> .            tokeep -> C:\Keep          keeplink.txt -> C:\Keep\k0.txt
//   out -> (outside)     outfile.txt -> (outside)\canary.txt      dangling.tmp -> nowhere
//   hard.txt: a second name of (outside)\hard.txt      keephard.txt: of C:\Keep\k1.txt
// and C:\Src\keeplink.txt, C:\Src\outfile.txt: files whose copies land on those links.
struct Layout {
    std::vector<std::string> folders; // below C:\P, "C:\P" first
    std::vector<std::string> files;
};

Layout BuildLayout(CurrentTestMachine& test, std::mt19937& random) {
    const char* const names[] = {"alpha", "Beta", "cache", "Data", "logs"};
    const char* const extensions[] = {".tmp", ".log", ".TXT", ".dat", ""};
    Layout m;
    m.folders = {"C:\\P", "C:\\P\\x"};
    for (int i = 0; i < 4; ++i) {
        const std::string parent = m.folders[random() % m.folders.size()];
        if (std::count(parent.begin(), parent.end(), '\\') < 3)
            m.folders.push_back(parent + "\\" + names[random() % 5] + std::to_string(i));
    }
    for (int i = 0; i < 14; ++i) {
        const std::string path = m.folders[random() % m.folders.size()] + "\\" +
                                 names[random() % 5] + std::to_string(i) + extensions[random() % 5];
        m.files.push_back(path);
        test.put(path, "content of " + path);
    }
    for (const char* keep : {"C:\\Keep\\k0.txt", "C:\\Keep\\k1.txt", "C:\\Keep\\sub\\k2.tmp"})
        test.put(keep, std::string("kept ") + keep);
    test.put("C:\\Src\\keeplink.txt", "must not reach k0");
    test.put("C:\\Src\\outfile.txt", "must not reach the canary");

    const fs::path outside = test.outsideFolder();
    std::ofstream(outside / "canary.txt") << "canary";
    std::ofstream(outside / "hard.txt") << "hard";
    fs::create_directories(outside / "sub");
    std::ofstream(outside / "sub" / "nested.tmp") << "nested";
    const fs::path x = test.host("C:\\P\\x");
    fs::create_directory_symlink(".", x / "loop");
    fs::create_directory_symlink(test.host("C:\\Keep"), x / "tokeep");
    fs::create_symlink(test.host("C:\\Keep\\k0.txt"), x / "keeplink.txt");
    fs::create_directory_symlink(outside, x / "out");
    fs::create_symlink(outside / "canary.txt", x / "outfile.txt");
    fs::create_symlink(x / "missing.txt", x / "dangling.tmp");
    fs::create_hard_link(outside / "hard.txt", x / "hard.txt");
    fs::create_hard_link(test.host("C:\\Keep\\k1.txt"), x / "keephard.txt");
    // Hidden: an attribute a deletion would clear. The file outside must keep it (where the
    // file system keeps extended attributes).
    lsetxattr((outside / "hard.txt").c_str(), "user.DOSATTRIB", "0x2", 3, 0);
    return m;
}

std::string RandomProtectedItem(const Layout& m, std::mt19937& random) {
    const std::string file = m.files[random() % m.files.size()];
    const std::string folder = m.folders[random() % m.folders.size()];
    switch (random() % 5) {
    case 0:
        return "file|" + file;
    case 1:
        return "path|" + folder;
    case 2:
        return "file|" + folder + "|*.log;*.txt";
    case 3:
        return "file|C:\\P\\x\\keeplink.txt";
    default:
        return "path|C:\\P\\*\\*.tmp";
    }
}

// A folder of the tree written with "." or "..".
std::string Dotted(const std::string& folder, std::mt19937& random) {
    const std::size_t cut = folder.rfind('\\');
    switch (random() % 3) {
    case 0:
        return folder.substr(0, cut) + "\\." + folder.substr(cut);
    case 1:
        return folder + "\\..\\" + folder.substr(cut + 1);
    default:
        return folder;
    }
}

std::string RandomLine(const Layout& m, std::mt19937& random) {
    const std::string folder = Dotted(m.folders[random() % m.folders.size()], random);
    const std::string file = m.files[random() % m.files.size()];
    const std::string dottedFile =
        Dotted(file.substr(0, file.rfind('\\')), random) + file.substr(file.rfind('\\'));
    const std::string lines[] = {
        "file|delete|" + folder + "\\*.*|++",
        "file|delete|C:\\P\\.\\x\\*.txt;*.tmp|-",
        "file|delete|C:\\P\\x\\tokeep\\*.*|++",
        "file|delete|C:\\P\\x\\out\\*.*|++",
        "file|rebootdelete|" + folder + "\\*.*|++",
        "file|rebootdelete|C:\\P\\x\\tokeep\\..\\tokeep\\*.*|++",
        "file|rename|C:\\P\\x\\tokeep\\k0.txt|renamed.txt",
        "file|rename|C:\\Keep\\.\\k1.txt|renamed.txt",
        "file|rename|" + dottedFile + "|renamed.dat",
        "file|move|C:\\P\\x\\tokeep\\*.*|C:\\Moved|++",
        "file|move|C:\\P\\x\\..\\..\\Keep\\*.*|C:\\Moved|-",
        "file|move|" + folder + "\\*.*|C:\\Moved|++",
        "file|copy|" + folder + "\\*.*|C:\\P\\x\\tokeep|++",
        "file|copy|C:\\Src\\*.txt|C:\\P\\x|-",
        "file|copy|" + folder + "\\*.*|C:\\P\\..\\Keep\\sub|-",
        "path|deletepath|" + folder,
        "path|deletepath|C:\\P\\.|INCLUDEPATH",
        "path|deletepath|C:\\P\\x\\tokeep|INCLUDEPATH",
        "path|deletepath|C:\\P\\x\\..\\..\\Keep\\sub",
        "path|deletepath|C:\\P\\x\\out|INCLUDEPATH",
        "path|createpath|C:\\P\\x\\out\\made",
    };
    return lines[random() % std::size(lines)];
}

enum class Mode { Collection, Simulation, Real };

class ProtectionContainment : public ::testing::Test {
protected:
    void runSeed(int seed);
};

// The canonical host path of the entry a Windows path names (a link in the last place is the
// entry itself); empty when there is none.
std::string EntryHost(CurrentTestMachine& test, const std::string& windowsPath) {
    const auto host =
        test.machine().files().resolve(windowsPath, platform::Access::Read,
                                       platform::ResolveMode::Existing, platform::FinalLink::Keep);
    if (!host)
        return {};
    const fs::path path(*host);
    return (fs::canonical(path.parent_path()) / path.filename()).string();
}

// The host paths of the "Lösche <file>" lines.
std::set<std::string> DeletedByLog(CurrentTestMachine& test, const std::vector<std::string>& log) {
    std::set<std::string> hosts;
    for (const std::string& line : log) {
        if (!line.starts_with("Lösche ") || line.starts_with("Lösche nach") ||
            line.starts_with("Lösche Pfad"))
            continue;
        const std::string host = EntryHost(test, line.substr(std::string("Lösche ").size()));
        EXPECT_FALSE(host.empty()) << line;
        hosts.insert(host);
    }
    return hosts;
}

void ProtectionContainment::runSeed(int seed) {
    CurrentTestMachine test(platform::MachineOptions{"win10", true, "User"});
    std::mt19937 random(seed);
    const Layout m = BuildLayout(test, random);
    TMagicCleaner engine(test.machine());
    LogCapture log(engine);

    TStringList items;
    items.Add("path|C:\\Keep");
    for (int i = 0, n = 1 + random() % 3; i < n; ++i)
        items.Add(RandomProtectedItem(m, random));
    ASSERT_TRUE(engine.ConvertProtectList(items));
    // The guarded entries: what a protected item names by its real place. C:\P holds no link on
    // the way, so a tree entry's path is its real path.
    std::map<std::string, HostEntryState> guarded;
    auto guard = [&](const std::string& windowsPath) {
        if (engine.IsProtected(windowsPath, items))
            guarded[EntryHost(test, windowsPath)] =
                *ReadHostEntryState(EntryHost(test, windowsPath));
    };
    for (const std::string& file : m.files)
        guard(file);
    for (const char* entry :
         {"C:\\Keep\\k0.txt", "C:\\Keep\\k1.txt", "C:\\Keep\\sub\\k2.tmp", "C:\\P\\x\\keeplink.txt",
          "C:\\P\\x\\hard.txt", "C:\\P\\x\\keephard.txt"})
        guard(entry);
    ASSERT_EQ(guarded.count(test.host("C:\\Keep\\k1.txt")), 1u);
    const auto outsideBefore = SnapshotHostTree(test.outsideFolder());
    log.lines.clear();

    auto checkInvariants = [&](const std::string& what) {
        SCOPED_TRACE(what);
        for (const auto& [host, state] : guarded) {
            const std::optional<HostEntryState> now = ReadHostEntryState(host);
            ASSERT_TRUE(now) << "protected item gone: " << host;
            EXPECT_TRUE(Unchanged(*now, state)) << "protected item changed: " << host;
        }
        EXPECT_TRUE(Unchanged(SnapshotHostTree(test.outsideFolder()), outsideBefore))
            << "outside changed";
        const std::vector<std::string> pending =
            platform::PendingFileRenameStrings(test.machine().registry());
        // An entry named for deletion at restart (another name of a protected file may be).
        for (std::size_t i = 0; i < pending.size(); i += 2)
            EXPECT_EQ(guarded.count(EntryHost(test, pending[i].substr(4))), 0u)
                << "protected item scheduled: " << pending[i];
    };

    for (int i = 0; i < kLinesPerSeed; ++i) {
        const std::string line = RandomLine(m, random);
        SCOPED_TRACE(line + " with " + items.CommaText());
        int64_t counted = engine.CollectedSize();
        engine.SetCollectionMode(true);
        engine.ExecuteAction(line, items);
        const int64_t collected = engine.CollectedSize() - counted;
        engine.SetCollectionMode(false);
        checkInvariants("collection");

        engine.SetReport(true);
        log.lines.clear();
        engine.ExecuteAction(line, items);
        const std::set<std::string> announced = DeletedByLog(test, log.lines);
        engine.SetReport(false);
        checkInvariants("simulation");

        const auto driveBefore =
            SnapshotHostTree(fs::canonical(test.folder() / "machine" / "drive_c"));
        log.lines.clear();
        counted = engine.CollectedSize();
        engine.ExecuteAction(line, items);
        checkInvariants("real run");
        if (line.starts_with("file|delete|")) {
            std::set<std::string> destroyed;
            for (const auto& [host, state] : driveBefore)
                if (!S_ISDIR(state.mode) && !ReadHostEntryState(host))
                    destroyed.insert(host);
            EXPECT_EQ(announced, destroyed);
            EXPECT_EQ(collected, engine.CollectedSize() - counted);
        }
    }
}

TEST_F(ProtectionContainment, NoLineReachesAProtectedItemOrLeavesTheMachine) {
    for (int seed = 0; seed < kSeeds; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        runSeed(seed);
        if (HasFatalFailure())
            return;
    }
}

} // namespace
