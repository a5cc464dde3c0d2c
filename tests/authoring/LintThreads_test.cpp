// A large plug-in file is checked on two threads: its findings are exactly those of one thread,
// in the same order, wherever the sections are shared out.
#include "authoring/LintReport.h"
#include "authoring/PluginLinter.h"
#include "tests/authoring/support/PluginBytes.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace {

// About 30,000 lines: sections with findings of most checks, findings about the whole file
// (a line before the first section, duplicate sections, a header with blanks) among them.
std::string LargePlugin() {
    const char* const lines[] = {
        "Acton1=file|delete|C:\\x\\*.t|-",
        "Action01=wait|1",
        "  Action1=wait|1",
        "Action1 file|delete|C:\\x",
        "Action1=fiel|delete|C:\\x\\*.t|-",
        "Action1=file|delete|C:\\x\\|*.tmp",
        "Action1=reg|delkey|HKU|Software\\X",
        "Action1=reg|setvalue|HKCU|Software|V|b|2",
        "Action1=proc|kill|HASH|abc",
        "Action1=intern_9|SAGE_17",
        "Action1=path|deletepath|%WINDIR%",
        "Action1=reg|delkey|HKLM|Software\\X",
        "Action1=file|delete|%APDATA%\\x\\*.t|-",
        "Action2=file|delete|%1%\\*.t|-",
        "Action3=wait|1",
        "Indicator1=OSW10+or++or+OSW7",
        "Indicator1=HKCU|Software\\X|V|n|eins",
        "Var1=HKCU|Software",
        "Protect1=folder|C:\\x",
        "Protect1=path|%APPDATA%\\X",
        "Protect2=file|C:\\x|?bc.txt",
        "Parent=12345",
        "Kommentar=alt",
        "ID=abc",
        "Name=Täst",
    };
    std::string text = "Name=vorher\n";
    std::size_t next = 0;
    for (int s = 0; text.size() < 1200000; ++s) {
        // Every 97th section repeats an earlier name, every 211th header has a blank.
        const std::string name = std::to_string(s % 97 == 96 ? s / 2 : s);
        text += (s % 211 == 7 ? "[" + name + "] \n" : "[" + name + "]\n");
        text += "Name=P\nUID=\nID={6F9619FF-8B86-D011-B42D-00C04FC964FF}\n";
        for (int k = 0; k < s % 9; ++k)
            text += std::string(lines[next++ % std::size(lines)]) + "\n";
    }
    return lint_testing::PluginBytes(text);
}

TEST(LintThreads, TwoThreadsFindWhatOneFinds) {
    const std::string bytes = LargePlugin();
    authoring::LintOptions oneThread;
    oneThread.threads = 1;
    const authoring::LintMessages expected =
        authoring::LintPluginBytes(bytes, "large.sig", oneThread);
    const authoring::LintMessages found = authoring::LintPluginBytes(bytes, "large.sig");
    ASSERT_GT(std::count(bytes.begin(), bytes.end(), '\n'), 20000);
    ASSERT_GT(expected.size(), 10000u);
    EXPECT_EQ(expected.front().id, "outside-section");
    ASSERT_EQ(found.size(), expected.size());
    // The first finding that differs, as JSON (every field).
    for (std::size_t i = 0; i < found.size(); ++i)
        ASSERT_EQ(authoring::FormatLintJson({found[i]}, 1),
                  authoring::FormatLintJson({expected[i]}, 1))
            << "finding " << i;
}

} // namespace
