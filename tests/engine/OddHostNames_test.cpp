// Host names that a Windows path cannot hold as written (backslashes, a trailing dot or blank,
// bytes that are not UTF-8) against every executor that walks folders: no such name is read
// back as a path to another entry, so protected files and the files they look like stay.
#include "tests/engine/support/CurrentTestMachine.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace {

using engine_testing::CurrentTestMachine;
using engine_testing::RunLine;
namespace fs = std::filesystem;

TEST(OddHostNames, NoWalkingExecutorTurnsAListedNameIntoAnotherPath) {
    const std::string lines[] = {
        "path|deletepath|C:\\T\\sub|INCLUDEPATH", "path|deletepath|C:\\T\\sub",
        "file|delete|C:\\T\\sub\\*|++",           "file|delete|C:\\T\\sub\\*.*|-",
        "file|rebootdelete|C:\\T\\sub\\*|++",     "file|move|C:\\T\\sub\\*|C:\\Moved",
    };
    for (const std::string& line : lines) {
        for (const bool report : {false, true}) {
            SCOPED_TRACE(line + (report ? " (simulated)" : " (real)"));
            CurrentTestMachine test(platform::MachineOptions{"win10", true, "User"});
            test.put("C:\\Data\\keep.txt", "data");
            test.put("C:\\T\\sub\\a", "look-alike of a trailing-dot name");
            test.put("C:\\T\\sub\\b", "look-alike of a trailing-blank name");
            test.put("C:\\T\\sub\\caf\xc3\xa9.txt", "protected");
            const fs::path sub = test.host("C:\\T\\sub");
            fs::create_directories(sub / "..\\..\\Data");
            std::ofstream(sub / "..\\..\\Data" / "keep.txt") << "odd";
            std::ofstream(sub / "a.") << "odd";
            std::ofstream(sub / "b ") << "odd";
            std::ofstream(sub / "caf\xe9.txt") << "odd"; // the same name in Latin-1

            TMagicCleaner engine(test.machine());
            engine.SetReport(report);
            RunLine(engine, line, {"file|C:\\T\\sub\\caf\xc3\xa9.txt"});

            EXPECT_EQ(test.content("C:\\Data\\keep.txt"), "data");
            EXPECT_EQ(test.content("C:\\T\\sub\\caf\xc3\xa9.txt"), "protected");
            for (const fs::path& odd :
                 {sub / "..\\..\\Data" / "keep.txt", sub / "a.", sub / "b ", sub / "caf\xe9.txt"})
                EXPECT_TRUE(fs::exists(odd)) << odd;
            if (report) {
                EXPECT_TRUE(test.exists("C:\\T\\sub\\a"));
                EXPECT_TRUE(test.exists("C:\\T\\sub\\b"));
            }
        }
    }
}

} // namespace
