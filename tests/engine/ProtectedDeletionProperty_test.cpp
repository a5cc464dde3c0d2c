// Property: a real run never destroys a protected item. Random trees and random protected-item
// lists (fixed seeds), delete and deletepath lines run for real; every file that a protected
// item matches must still exist with its content.
#include "tests/engine/support/CurrentTestMachine.h"

#include <gtest/gtest.h>
#include <map>
#include <random>

namespace {

using engine_testing::CurrentTestMachine;

constexpr int kIterations = 30;

struct Tree {
    std::vector<std::string> folders;         // below C:\P, "C:\P" first
    std::map<std::string, std::string> files; // Windows path -> content
};

// Random draws must keep their order: the same seed then rebuilds the same tree, and reordering
// any random() call changes every later draw. Each file name ends in its loop index, so all 25
// paths differ and the map holds exactly 25 files.
Tree BuildTree(CurrentTestMachine& test, std::mt19937& random) {
    const char* const names[] = {"alpha", "Beta", "cache", "Data", "logs", "x"};
    const char* const extensions[] = {".tmp", ".log", ".TXT", ".dat", ""};
    Tree tree;
    tree.folders.push_back("C:\\P");
    for (int i = 0; i < 6; ++i) {
        const std::string parent = tree.folders[random() % tree.folders.size()];
        // "C:\P" has one backslash, so a new folder is never more than four backslashes deep; a
        // parent at that depth skips the iteration and adds no folder.
        if (std::count(parent.begin(), parent.end(), '\\') < 4)
            tree.folders.push_back(parent + "\\" + names[random() % 6] + std::to_string(i));
    }
    for (int i = 0; i < 25; ++i) {
        const std::string path = tree.folders[random() % tree.folders.size()] + "\\" +
                                 names[random() % 6] + std::to_string(i) + extensions[random() % 5];
        tree.files[path] = "content of " + path;
        // The map keeps the written content so that later checks can compare against it.
        test.put(path, tree.files[path]);
    }
    return tree;
}

// The folder is drawn before the switch, so every case consumes that draw even when it goes
// unused.
std::string RandomProtectedItem(const Tree& tree, std::mt19937& random) {
    auto file = [&] {
        auto it = tree.files.begin();
        // Walks the ordered map to a random index; the map is never empty, since BuildTree always
        // adds 25 files.
        std::advance(it, random() % tree.files.size());
        return it->first;
    };
    const std::string folder = tree.folders[random() % tree.folders.size()];
    switch (random() % 6) {
    case 0:
        return "file|" + file();
    case 1:
        return "path|" + folder;
    case 2:
        return "file|" + folder + "|*.log;*.txt";
    case 3:
        return "path|" + folder + "|data*.*";
    case 4: {
        std::string upper = file(); // protected items compare without regard to case
        std::transform(upper.begin(), upper.end(), upper.begin(), ::toupper);
        return "file|" + upper;
    }
    default:
        // A fixed pattern that protects ".tmp" files one folder level below "C:\P".
        return "path|C:\\P\\*\\*.tmp";
    }
}

// Cases 0 and 2 ignore the drawn folder, but the draw still happens and keeps later draws aligned.
std::string RandomLine(const Tree& tree, std::mt19937& random) {
    const std::string folder = tree.folders[random() % tree.folders.size()];
    switch (random() % 4) {
    case 0:
        return "file|delete|C:\\P\\*.*|++";
    case 1:
        return "file|delete|" + folder + "\\*.tmp;*.log;*.txt|++";
    case 2:
        return "path|deletepath|C:\\P";
    default:
        return "path|deletepath|" + folder + "|INCLUDEPATH";
    }
}

TEST(ProtectedDeletionProperty, RealRunsNeverDestroyAProtectedItem) {
    int protectedSeen = 0, deletedSeen = 0;
    for (int seed = 0; seed < kIterations; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        CurrentTestMachine test;
        TMagicCleaner engine(test.machine());
        std::mt19937 random(seed);
        const Tree tree = BuildTree(test, random);
        TStringList items;
        // Each seed gets one to four protected items.
        for (int i = 0, n = 1 + random() % 4; i < n; ++i)
            items.Add(RandomProtectedItem(tree, random));
        // The list is rewritten in place into expressions, and the later IsProtected and
        // ExecuteAction calls both receive this converted list.
        ASSERT_TRUE(engine.ConvertProtectList(items));
        // The guarded files are taken from the engine's own matcher before any deletion. The
        // property therefore checks that execution honours IsProtected.
        std::vector<std::string> guarded;
        for (const auto& [path, content] : tree.files)
            if (engine.IsProtected(path, items))
                guarded.push_back(path);

        // The check runs after each of the two lines, so the trace names the line that destroyed a
        // file.
        for (int i = 0; i < 2; ++i) {
            const std::string line = RandomLine(tree, random);
            SCOPED_TRACE(line + " with " + items.CommaText());
            engine.ExecuteAction(line, items);
            for (const std::string& path : guarded) {
                ASSERT_TRUE(test.exists(path)) << path;
                EXPECT_EQ(test.content(path), tree.files.at(path));
            }
        }
        protectedSeen += static_cast<int>(guarded.size());
        for (const auto& [path, content] : tree.files)
            deletedSeen += !test.exists(path);
    }
    // The property is not empty: both sides occurred.
    EXPECT_GT(protectedSeen, kIterations);
    // Over 30 seeds of 25 files, more than five deletions per seed must occur on average.
    EXPECT_GT(deletedSeen, kIterations * 5);
}

} // namespace
