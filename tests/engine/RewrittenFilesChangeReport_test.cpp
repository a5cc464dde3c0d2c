// A settings file that an action rewrites stays the same file: the change report shows it as
// changed, with the creation time and attributes it had.
#include "testbench/ChangeCapture.h"
#include "tests/engine/support/CurrentTestMachine.h"

#include <gtest/gtest.h>

namespace {

using engine_testing::CurrentTestMachine;
using engine_testing::RunLine;

std::string Fact(const platform::ChangeFacts& facts, const std::string& name) {
    for (const auto& [key, value] : facts)
        if (key == name)
            return value;
    return "<none>";
}

// Each case rewrites an existing file through its own action line, and the capture must report
// exactly one Changed entry for that path, with the creation fact kept, attributes of hidden plus
// archive, and a different size.
TEST(RewrittenFilesChangeReport, RewrittenSettingsFilesAreChangedNotReplaced) {
    CurrentTestMachine test;
    platform::Machine& machine = test.machine();
    const std::string ini = machine.expandEnvironmentStrings("%APPDATA%\\App\\app.ini");
    const std::string preferences = machine.expandEnvironmentStrings(
        "%LOCALAPPDATA%\\Google\\Chrome\\User Data\\Default\\Preferences");
    const std::pair<std::string, std::string> cases[] = {
        {ini, "ini|setvalue|" + ini + "|S|k|s|a longer value"},
        {preferences, "intern_3"},
    };
    for (const auto& [file, line] : cases) {
        SCOPED_TRACE(line);
        // The ini starts with the short value "old", which the setvalue line replaces with a
        // longer one, so the size fact has to differ.
        test.put(file, file == ini ? "[S]\r\nk=old\r\n" : R"({"a":1})");
        ASSERT_TRUE(
            machine.files().setFileTimes(file, 126000000000000000ull, std::nullopt, std::nullopt));
        ASSERT_TRUE(machine.files().setFileAttributes(file, platform::FILE_ATTRIBUTE_HIDDEN));
        TMagicCleaner engine{machine};
        // The capture is made after the file has been prepared, so the one change the test expects
        // comes from the action alone.
        TChangeCapture capture(machine);
        ASSERT_TRUE(RunLine(engine, line));
        const std::vector<platform::MachineChange> changes = capture.changes();
        ASSERT_EQ(changes.size(), 1u);
        const platform::MachineChange& change = changes[0];
        EXPECT_EQ(change.kind, platform::ChangeKind::Changed);
        EXPECT_EQ(change.path, file);
        EXPECT_EQ(Fact(change.after, "created"), Fact(change.before, "created"));
        EXPECT_EQ(Fact(change.after, "attributes"), "0x22"); // hidden, archive
        EXPECT_NE(Fact(change.after, "size"), Fact(change.before, "size"));
    }
}

} // namespace
