// A preview cannot change the machine: every file of the machine's folder (its registry database
// among them) and a decoy folder outside it are byte for byte as before after a preview that
// deletes files and keys, starts programs that write on the drive, outside it and through a
// link, leaves a child and a service running and registers a library that writes; what the preview
// changed comes back as its report, and what it started is gone when it ends. Where the overlay
// cannot be made, the copy keeps the same promise.
#include "platform/machine/MachineConfig.h"
#include "platform/registry/RegValueData.h"
#include "platform/sandbox/Confinement.h"
#include "platform/sandbox/PidNamespace.h"
#include "platform/sandbox/PrivateOverlay.h"
#include "testbench/OverlayPreview.h"
#include "testbench/TestRun.h"
#include "tests/support/ComFixtures.h"
#include "tests/support/MachinePrograms.h"
#include "tests/support/TempFolder.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <sstream>
#include <tuple>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

// Every entry below the folder with a digest of its bytes (files), its target (links) or its
// kind; the registry database and its log byte for byte.
std::map<std::string, std::string> Contents(const fs::path& folder) {
    std::map<std::string, std::string> entries;
    for (auto it = fs::recursive_directory_iterator(folder);
         it != fs::recursive_directory_iterator(); ++it) {
        std::string text = "<folder>";
        if (it->is_symlink()) {
            text = "-> " + fs::read_symlink(it->path()).string();
            it.disable_recursion_pending();
        } else if (it->is_regular_file()) {
            std::ifstream in(it->path(), std::ios::binary);
            std::ostringstream bytes;
            bytes << in.rdbuf();
            text = std::to_string(bytes.str().size()) + " bytes, digest " +
                   std::to_string(std::hash<std::string>{}(bytes.str()));
        }
        // SQLite's shared index of the registry's log changes with every reader's visit.
        if (it->path().filename() != "registry.db-shm")
            entries[it->path().lexically_relative(folder).string()] = text;
    }
    return entries;
}

// The entries that differ between two listings, for a readable failure.
std::vector<std::string> Differing(const std::map<std::string, std::string>& before,
                                   const std::map<std::string, std::string>& after) {
    std::vector<std::string> paths;
    for (const auto& [path, text] : before)
        if (auto found = after.find(path); found == after.end() || found->second != text)
            paths.push_back(path);
    for (const auto& [path, text] : after)
        if (!before.count(path))
            paths.push_back(path);
    return paths;
}

bool HasChange(const TTestRunResult& result, platform::ChangeKind kind, const std::string& path) {
    return std::any_of(result.changes.begin(), result.changes.end(),
                       [&](const platform::MachineChange& change) {
                           return change.kind == kind && change.path == path;
                       });
}

class OverlayPreview : public ::testing::Test {
protected:
    void SetUp() override {
        platform::Machine::setCurrent(platform::Machine::open(
            temp.path() / "machine", platform::MachineOptions{.elevated = true}));
        put("C:\\Data\\a.tmp", "12345");
        put("C:\\Data\\keep.txt", "k");
        auto registry = machine().registry().withFullRights();
        platform::RegKey key;
        ASSERT_EQ(registry->createKey(platform::HKEY_CURRENT_USER, "Software\\Tool",
                                      platform::KEY_ALL_ACCESS, key),
                  platform::ERROR_SUCCESS);
        key.setValue("Last", platform::REG_SZ, platform::MakeSzData("x"));
    }
    void TearDown() override { platform::Machine::setCurrent(nullptr); }

    platform::Machine& machine() { return platform::Machine::current(); }
    void put(const std::string& path, const std::string& bytes) {
        ASSERT_TRUE(machine().files().forceDirectories(path.substr(0, path.rfind('\\'))));
        ASSERT_TRUE(machine().files().writeFile(path, bytes));
    }
    std::string host(const std::string& path) { return *machine().hostPath(path); }

    TTestRunResult preview(const std::string& plugin, Lines& lines) {
        put("C:\\Temp\\act.ini", plugin);
        TTestRunOptions options;
        options.mode = TTestRunMode::Preview;
        options.changes = true;
        TTestRun run(machine(), options);
        return run.run(
            [](TMagicCleaner& engine, int32_t& code) {
                return engine.ReadActionInfo(code, "C:\\Temp\\act.ini", "1");
            },
            [&](const std::string& line) { lines.push_back(line); });
    }

    test_support::TempFolder temp{"tralvine-overlay-preview"};
};

TEST_F(OverlayPreview, ChangesNothingOfTheMachineOrOutsideIt) {
    test_support::MachineProcessGuard guard{machine()};
    test_support::InstallHostProgram(machine(), "C:\\Tools\\shell.exe", "sh");
    test_support::InstallHostProgram(machine(), "C:\\Tools\\sleeper.exe", "sleep");
    test_support::TempFolder outside("tralvine-decoy");
    const fs::path decoy = outside.path();
    std::ofstream(decoy / "keep.txt") << "decoy";
    ASSERT_TRUE(machine().files().forceDirectories("C:\\Tools\\work"));
    fs::create_directory_symlink(decoy, fs::path(host("C:\\Tools\\work")) / "out");
    const std::string tools = host("C:\\Tools\\work");
    const std::string d = decoy.string();
    // Outside writes are refused where programs run confined; without confinement the decoy
    // part says nothing about the preview.
    const std::string outsideWrites = platform::ConfinementAvailable()
                                          ? "echo x > " + d + "/new.txt; rm -f " + d +
                                                "/keep.txt; echo x > " + tools + "/out/linked.txt; "
                                          : "";
    const std::string script = outsideWrites + "echo made > " + tools + "/made.txt";
    // A service whose program keeps running, and a library whose entry point writes.
    test_support::InstallComServerLibrary(machine(), "C:\\Lib\\server.dll");
    if (platform::ConfinementAvailable())
        setenv("TRALVINE_COM_FIXTURE_MODE", ("write:" + d + "/library.txt").c_str(), 1);
    auto registry = machine().registry().withFullRights();
    platform::RegKey service;
    ASSERT_EQ(registry->createKey(platform::HKEY_LOCAL_MACHINE,
                                  "SYSTEM\\CurrentControlSet\\Services\\Sleepy",
                                  platform::KEY_ALL_ACCESS, service),
              platform::ERROR_SUCCESS);
    service.setValue("Type", platform::REG_DWORD, platform::MakeDwordData(0x10));
    service.setValue("Start", platform::REG_DWORD, platform::MakeDwordData(4));
    service.setValue("ImagePath", platform::REG_SZ,
                     platform::MakeSzData("C:\\Tools\\sleeper.exe 60"));
    const std::string plugin = "[1]\nName=Tool\nAction1=file|delete|C:\\Data\\*.tmp|-\n"
                               "Action2=reg|delkey|HKCU|Software\\Tool\n"
                               "Action3=proc|createandwait|C:\\Tools\\shell.exe -c \"" +
                               script +
                               "\"\n"
                               "Action4=proc|create|C:\\Tools\\sleeper.exe 60\n"
                               "Action5=serv|ACTIVATE|Sleepy\n"
                               "Action6=com|register|C:\\Lib\\server.dll\n";
    put("C:\\Temp\\act.ini", plugin);
    const std::map<std::string, std::string> machineBefore = Contents(temp.path() / "machine");
    const std::map<std::string, std::string> decoyBefore = Contents(decoy);

    Lines lines;
    const TTestRunResult result = preview(plugin, lines);
    unsetenv("TRALVINE_COM_FIXTURE_MODE");

    EXPECT_EQ(result.outcome, TTestRunOutcome::Succeeded);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Aktion Service: Service activated Sleepy"),
              lines.end());
    EXPECT_EQ(Differing(machineBefore, Contents(temp.path() / "machine")),
              std::vector<std::string>{});
    EXPECT_EQ(Differing(decoyBefore, Contents(decoy)), std::vector<std::string>{});
    EXPECT_TRUE(test_support::MachineProcessIds(machine(), "C:\\Tools\\sleeper.exe").empty());
    // What the real run would do, told by the report.
    EXPECT_TRUE(HasChange(result, platform::ChangeKind::Removed, "C:\\Data\\a.tmp"));
    EXPECT_TRUE(HasChange(result, platform::ChangeKind::Added, "C:\\Tools\\work\\made.txt"));
    EXPECT_TRUE(HasChange(result, platform::ChangeKind::Removed,
                          "HKEY_USERS\\" + machine().config().userSid + "\\Software\\Tool"));
    EXPECT_FALSE(HasChange(result, platform::ChangeKind::Changed, "C:\\Data"));
    EXPECT_EQ(lines.back(), "ENDE");
    if (platform::PrivateOverlayAvailable()) {
        EXPECT_EQ(result.previewOnCopyReason, "");
    }
}

// The report of a preview names what the real run changes, whatever the overlay keeps for it:
// removed files and trees (whiteouts), a folder removed and made anew (an opaque folder), new
// folders, renamed files and files changed in folders the overlay copied up.
TEST(OverlayPreviewReport, NamesWhatTheRealRunChanges) {
    const std::string plugin = "[1]\nName=Tool\n"
                               "Action1=file|delete|C:\\Data\\a.tmp|-\n"
                               "Action2=path|deletepath|C:\\Old|INCLUDEPATH\n"
                               "Action3=path|deletepath|C:\\Again|INCLUDEPATH\n"
                               "Action4=path|createpath|C:\\Again\\Fresh\n"
                               "Action5=path|createpath|C:\\New\\Deep\n"
                               "Action6=file|rename|C:\\Data\\b.log|renamed.log\n";
    using Change = std::tuple<platform::ChangeArea, platform::ChangeKind, std::string, std::string>;
    const auto changesOf = [&](TTestRunMode mode) {
        test_support::TempFolder temp("tralvine-overlay-report");
        platform::Machine::setCurrent(platform::Machine::open(temp.path() / "machine"));
        platform::Machine& machine = platform::Machine::current();
        for (const char* path : {"C:\\Data\\a.tmp", "C:\\Data\\b.log", "C:\\Old\\x.txt",
                                 "C:\\Old\\Sub\\y.txt", "C:\\Again\\z.txt", "C:\\Temp\\act.ini"}) {
            const std::string file = path;
            EXPECT_TRUE(machine.files().forceDirectories(file.substr(0, file.rfind('\\'))));
            EXPECT_TRUE(
                machine.files().writeFile(file, file == "C:\\Temp\\act.ini" ? plugin : "x"));
        }
        TTestRunOptions options;
        options.mode = mode;
        options.changes = true;
        TTestRun run(machine, options);
        const TTestRunResult result = run.run(
            [](TMagicCleaner& engine, int32_t& code) {
                return engine.ReadActionInfo(code, "C:\\Temp\\act.ini", "1");
            },
            [](const std::string&) {});
        EXPECT_EQ(result.outcome, TTestRunOutcome::Succeeded);
        std::vector<Change> changes;
        for (const platform::MachineChange& change : result.changes)
            changes.emplace_back(change.area, change.kind, change.what, change.path);
        platform::Machine::setCurrent(nullptr);
        return changes;
    };
    const std::vector<Change> real = changesOf(TTestRunMode::Real);
    EXPECT_EQ(changesOf(TTestRunMode::Preview), real);
    EXPECT_NE(std::find(real.begin(), real.end(),
                        Change{platform::ChangeArea::File, platform::ChangeKind::Removed, "file",
                               "C:\\Old\\Sub\\y.txt"}),
              real.end());
}

TEST_F(OverlayPreview, ADriveOutsideTheFolderFallsBackToACopy) {
    test_support::TempFolder elsewhere("tralvine-drive-d");
    platform::MachineConfig config = machine().config();
    config.drives.push_back({'D', elsewhere.str()});
    platform::Machine::setCurrent(nullptr);
    config.write(temp.path() / "machine" / "machine.ini");
    platform::Machine::setCurrent(platform::Machine::open(temp.path() / "machine"));

    std::string reason;
    const TTestRunCalls calls{[](const std::string&) {}, {}, {}, [] { return false; }};
    EXPECT_FALSE(RunPreviewOnOverlay(
        machine(), calls,
        [](platform::Machine&, const TTestRunCalls&, const TChangeBasis&) {
            ADD_FAILURE() << "nothing may run on an overlay that cannot hold every drive";
            return TTestRunResult{};
        },
        reason));
    EXPECT_EQ(reason, "drive D: lies outside the machine's folder");

    // The preview runs on a copy then, and keeps its promise there too.
    const std::string plugin = "[1]\nName=Tool\nAction1=file|delete|C:\\Data\\*.tmp|-\n";
    put("C:\\Temp\\act.ini", plugin);
    const std::map<std::string, std::string> before = Contents(temp.path() / "machine");
    Lines lines;
    const TTestRunResult result = preview(plugin, lines);
    EXPECT_TRUE(HasChange(result, platform::ChangeKind::Removed, "C:\\Data\\a.tmp"));
    EXPECT_EQ(Differing(before, Contents(temp.path() / "machine")), std::vector<std::string>{});
}

// Questions, failures and a cancel cross from the preview's process to the front end's.
TEST_F(OverlayPreview, FrontEndCallsCrossToThePreview) {
    if (!platform::PrivateOverlayAvailable())
        GTEST_SKIP() << "the kernel refuses a private overlay here";
    put("C:\\Data\\b.tmp", "1");
    put("C:\\Temp\\act.ini", "[1]\nName=Tool\nVar1=ASKPATH|Where|C:\\\n"
                             "Action1=file|delete|%1%\\a.tmp|-\n"
                             "Action2=wait\n"
                             "Action3=file|delete|C:\\Data\\b.tmp|-\n");
    TTestRunOptions options;
    options.mode = TTestRunMode::Preview;
    options.changes = true;
    TTestRun run(machine(), options);
    Lines lines, errors, asked;
    // A click on cancel while the front end shows the failure of the second action.
    run.errorSink = [&](const std::string& line) {
        errors.push_back(line);
        run.cancel();
    };
    run.prompt.AskPath = [&](const std::string& caption, const std::string&, std::string& folder) {
        asked.push_back(caption);
        folder = "C:\\Data";
        return true;
    };
    const TTestRunResult result =
        run.run([](TMagicCleaner& engine,
                   int32_t& code) { return engine.ReadActionInfo(code, "C:\\Temp\\act.ini", "1"); },
                [&](const std::string& line) { lines.push_back(line); });
    EXPECT_EQ(asked, Lines{"Where"});
    EXPECT_TRUE(HasChange(result, platform::ChangeKind::Removed, "C:\\Data\\a.tmp"));
    EXPECT_FALSE(errors.empty());
    // The cancel came during the second action: the third never ran.
    EXPECT_FALSE(HasChange(result, platform::ChangeKind::Removed, "C:\\Data\\b.tmp"));
    EXPECT_TRUE(machine().files().fileExists("C:\\Data\\a.tmp"));
}

} // namespace

namespace {

// Whether a host process runs whose arguments are exactly these.
bool HostProcessRuns(const std::vector<std::string>& arguments) {
    for (const auto& entry : fs::directory_iterator("/proc")) {
        std::ifstream in(entry.path() / "cmdline", std::ios::binary);
        std::vector<std::string> words;
        for (std::string word; std::getline(in, word, '\0');)
            words.push_back(word);
        if (words.size() >= arguments.size() &&
            std::equal(arguments.rbegin(), arguments.rend(), words.rbegin()))
            return true;
    }
    return false;
}

// A program that drops the machine's mark and leaves the preview's process group still ends
// with the preview: it lived in the preview's PID namespace.
TEST_F(OverlayPreview, WhatThePreviewStartedEndsWithItWhateverItDid) {
    if (!platform::PrivateOverlayAvailable() || !platform::PrivatePidNamespaceAvailable())
        GTEST_SKIP() << "the kernel refuses a private overlay or PID namespace here";
    test_support::InstallHostProgram(machine(), "C:\\Tools\\shell.exe", "sh");
    const std::string seconds = "61.375";
    Lines lines;
    const TTestRunResult result =
        preview("[1]\nName=Tool\nAction1=proc|createandwait|C:\\Tools\\shell.exe -c \"env -u "
                "TRALVINE_MACHINE setsid sleep " +
                    seconds + " > /dev/null 2>&1 &\"\n",
                lines);
    EXPECT_EQ(result.outcome, TTestRunOutcome::Succeeded);
    bool running = HostProcessRuns({"sleep", seconds});
    for (int wait = 0; running && wait < 50; ++wait) {
        usleep(20000); // the kernel ends the namespace's processes as its first one goes
        running = HostProcessRuns({"sleep", seconds});
    }
    EXPECT_FALSE(running);
}

} // namespace
