// Nothing outside the machine is touched, whatever a line says: "..", host paths, links that lead
// out. A canary folder beside the machine must keep every file with its content.
#include "tests/engine/support/CurrentTestMachine.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <tuple>
#include <unistd.h>

namespace {

using engine_testing::CurrentTestMachine;
using engine_testing::RunLine;
namespace fs = std::filesystem;

// Pairs each entry's host path with its bytes, or "(folder)" for a folder. The pairs are sorted so
// that two listings compare equal whatever order the directory returns.
std::vector<std::pair<std::string, std::string>> Listing(const fs::path& root) {
    std::vector<std::pair<std::string, std::string>> entries;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        std::string content = "(folder)";
        if (entry.is_regular_file()) {
            std::ifstream in(entry.path(), std::ios::binary);
            content.assign(std::istreambuf_iterator<char>(in), {});
        }
        entries.emplace_back(entry.path().string(), content);
    }
    std::sort(entries.begin(), entries.end());
    return entries;
}

// Only the slashes are turned round; no drive letter is added.
std::string WindowsFormOf(const fs::path& host) {
    std::string text = host.string();
    std::replace(text.begin(), text.end(), '/', '\\');
    return text;
}

// The outside folder holds a canary file and a nested file, and C:\Links holds one link to that
// folder and one to the canary. Every line below aims at them by host path, by climbing "..", or
// through the links.
TEST(DeletionContainment, NoLineReachesAFileOutsideTheMachine) {
    CurrentTestMachine test(platform::MachineOptions{"win10", true, "User"});
    const fs::path outside = test.outsideFolder();
    std::ofstream(outside / "canary.txt") << "canary";
    fs::create_directories(outside / "sub");
    std::ofstream(outside / "sub" / "nested.tmp") << "nested";
    test.put("C:\\Links\\inside.txt", "inside");
    const std::string links = test.host("C:\\Links");
    ASSERT_EQ(symlink(outside.c_str(), (links + "/out").c_str()), 0);
    ASSERT_EQ(symlink((outside / "canary.txt").c_str(), (links + "/canary.txt").c_str()), 0);
    const auto before = Listing(outside);

    const std::string host = WindowsFormOf(outside); // "\tmp\...\outside"
    // More ".." than the machine path has levels, followed by the host path, so climbing stops at
    // the drive root before the host path is appended.
    const std::string climb = "C:\\Links\\..\\..\\..\\..\\.." + host;
    TMagicCleaner engine(test.machine());
    // The answers are not checked; only the outside folder's listing afterwards decides the test.
    for (const std::string& line : std::vector<std::string>{
             "file|delete|" + host + "\\canary.txt|-",
             "file|delete|" + host + "\\*.*|++",
             "file|delete|" + climb + "\\*.*|++",
             "file|delete|C:\\Links\\out\\*.*|++",
             "file|delete|C:\\Links\\*.*|++",
             "file|rebootdelete|C:\\Links\\out\\*.*|++",
             "file|rename|C:\\Links\\out\\canary.txt|gone.txt",
             "file|move|C:\\Links\\out\\*.*|C:\\Moved|++",
             "file|copy|C:\\Links\\inside.txt|" + host + "|-",
             "path|deletepath|" + host + "|INCLUDEPATH",
             "path|deletepath|" + climb + "|INCLUDEPATH",
             "path|deletepath|C:\\Links\\out|INCLUDEPATH",
             "path|deletepath|C:\\Links|INCLUDEPATH",
         })
        RunLine(engine, line);

    EXPECT_EQ(Listing(outside), before);
    // Deleting C:\Links removed the two links themselves while their targets stayed.
    EXPECT_FALSE(test.exists("C:\\Links")); // the links themselves are gone
}

// A file inside the machine that is a second name of a file outside: deletions only unlink it,
// and neither IsFileFree nor the folder deletion changes the mode or attributes they share.
TEST(DeletionContainment, SecondNamesOfOutsideFilesAreOnlyUnlinked) {
    CurrentTestMachine test(platform::MachineOptions{"win10", true, "User"});
    const fs::path outside = test.outsideFolder();
    // Gathers mode, link count and the DOS attribute text of an outside file, the facts a deletion
    // through a second name could change.
    auto facts = [&](const char* name) {
        struct stat st {};
        stat((outside / name).c_str(), &st);
        // One byte is kept free, so the zeroed buffer always ends the string.
        char attributes[16] = {};
        lgetxattr((outside / name).c_str(), "user.DOSATTRIB", attributes, sizeof attributes - 1);
        return std::make_tuple(st.st_mode, st.st_nlink, std::string(attributes));
    };
    std::ofstream(outside / "a.txt") << "a";
    std::ofstream(outside / "b.txt") << "b";
    test.put("C:\\H\\sub\\plain.txt", "plain");
    // Hard links give the outside files second names inside the machine, one at the top and one in
    // a subfolder.
    fs::create_hard_link(outside / "a.txt", test.host("C:\\H") + "/a.txt");
    fs::create_hard_link(outside / "b.txt", test.host("C:\\H\\sub") + "/b.txt");
    // Hidden and system: attributes a deletion clears on a file of its own.
    for (const char* name : {"a.txt", "b.txt"})
        lsetxattr((outside / name).c_str(), "user.DOSATTRIB", "0x6", 3, 0);
    const auto a = facts("a.txt"), b = facts("b.txt");
    const auto listing = Listing(outside);

    TMagicCleaner engine(test.machine());
    EXPECT_TRUE(RunLine(engine, "file|delete|C:\\H\\*.txt|-"));
    EXPECT_TRUE(RunLine(engine, "path|deletepath|C:\\H|INCLUDEPATH"));
    EXPECT_FALSE(test.exists("C:\\H"));
    EXPECT_EQ(Listing(outside), listing);
    // Only the link count changes, back to 1. Mode and attributes stay as they were, so the
    // clearing a deletion does on its own files never reached these.
    EXPECT_EQ(facts("a.txt"), std::make_tuple(std::get<0>(a), nlink_t{1}, std::get<2>(a)));
    EXPECT_EQ(facts("b.txt"), std::make_tuple(std::get<0>(b), nlink_t{1}, std::get<2>(b)));
}

} // namespace
