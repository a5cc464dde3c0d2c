// The safe fixes leave the engine's reading of the file exactly as it was; renumbering closes
// gaps so the engine reads the lines it ignored, in their order.
#include "authoring/LintFix.h"
#include "authoring/PluginLinter.h"
#include "common/CodePage.h"
#include "common/Text.h"
#include "engine/ProtectedItems.h"
#include "engine/UMagicCleaner.h"
#include "system/QZBaseUtils.h"
#include "tests/authoring/support/PluginBytes.h"
#include "tests/support/TestMachine.h"

#include <gtest/gtest.h>

namespace {

std::string Bytes(const std::string& text) {
    return lint_testing::PluginBytes(text);
}

std::string Joined(const TStringList& pieces, const std::string& separator) {
    std::string text;
    for (int i = 0; i < pieces.Count(); ++i)
        text += (i ? separator : "") + pieces[i];
    return text;
}

// A line as the part of the engine that uses it sees it: action fields split and trimmed
// (internal actions read the whole line), indicator alternatives trimmed, protected items
// converted.
std::vector<std::string> Lines(const TStringList& list, int family) {
    std::vector<std::string> out;
    for (const auto& item : list) {
        if (family == 4)
            out.push_back(ConvertProtectLine(item.text).value_or("(invalid)"));
        else if (family < 2)
            out.push_back(Joined(SplitText(AnsiLowerCase(item.text), "+or+", true), "+or+"));
        else if (LowerCaseAscii(item.text).starts_with("intern"))
            out.push_back(item.text);
        else
            out.push_back(Joined(SplitText(item.text, "|", true), "|"));
    }
    return out;
}

// Everything the engine reads from section "1", as comparable text.
std::vector<std::string> Reading(test_support::TestMachine& box, const std::string& bytes) {
    TMagicCleaner engine(box.machine());
    int32_t code = 0;
    const std::string file = box.writeFile(box.machine().tempPath() + "fix.ini", bytes);
    const auto info = engine.ReadActionInfo(code, file, "1");
    if (!info)
        return {"(not read)"};
    std::vector<std::string> out = {info->ActionName,
                                    info->Hilfe,
                                    info->Parent,
                                    info->UID,
                                    std::to_string(info->ver),
                                    std::to_string(info->PatternMatching),
                                    std::to_string(info->bAdminRequired),
                                    std::to_string(info->Katalog)};
    const TStringList* lists[] = {info->lIndicators.get(), info->lAntiIndicators.get(),
                                  info->lActions.get(), info->lAntiActions.get(),
                                  info->lProtectionList.get()};
    for (int family = 0; family < 5; ++family) {
        out.push_back("--");
        for (const std::string& line : Lines(*lists[family], family))
            out.push_back(line);
    }
    return out;
}

const std::string Messy = "; Kommentar   \n"
                          "[1]\n"
                          "Name = Test  \n"
                          "ShortHelp= Hilfe mit Rand  \n"
                          "UID=\n"
                          "ID={6F9619FF-8B86-D011-B42D-00C04FC964FF}\n"
                          "   \n"
                          "Var1=%TEMP%\\Ordner  \n"
                          "Indicator1=OSW10+or+ \n"
                          "Action1 =  file|delete|%1%\\*.tmp|-   \n"
                          "Action2=file|delete|C:\\a\\*.t|x| \n"
                          "Action2=file|delete|C:\\a\\*.t|x| \n"
                          "Action3=\"path|deletepath|C:\\b\"  \n"
                          "Action4=intern_9|SAGE_3  \n"
                          "Protect1=file|C:\\a\\keep.t   \n";

TEST(LintFix, SafeFixesKeepTheEngineReadingExactly) {
    test_support::TestMachine box;
    const std::string before = Bytes(Messy);
    const authoring::FixResult fixed = authoring::FixPlugin(before);
    EXPECT_TRUE(fixed.changed());
    EXPECT_EQ(fixed.removedLines, 1);
    EXPECT_EQ(Reading(box, fixed.bytes), Reading(box, before));
    // The fixed file has no identical duplicate and no blanks around "=" any more.
    EXPECT_EQ(fixed.bytes.find("Action1 ="), std::string::npos);
    EXPECT_NE(fixed.bytes.find("Action1=file|delete|%1%\\*.tmp|-\r\n"), std::string::npos);
    // Trailing blanks that decide a field count or keep quotes from being removed stay.
    EXPECT_NE(fixed.bytes.find("Action2=file|delete|C:\\a\\*.t|x| \r\n"), std::string::npos);
    EXPECT_NE(fixed.bytes.find("\"path|deletepath|C:\\b\"  \r\n"), std::string::npos);
    EXPECT_NE(fixed.bytes.find("Var1=%TEMP%\\Ordner  \r\n"), std::string::npos);
    // A second pass finds nothing more to do.
    EXPECT_FALSE(authoring::FixPlugin(fixed.bytes).changed());
}

TEST(LintFix, RenumberingClosesGapsInOrder) {
    test_support::TestMachine box;
    const std::string before =
        Bytes("[1]\nName=Test\nUID=\nID={6F9619FF-8B86-D011-B42D-00C04FC964FF}\n"
              "Action1=wait|1\nAction3=wait|3\nAction7=wait|7\n"
              "Protect2=file|C:\\x\\a.t\n");
    EXPECT_FALSE(authoring::FixPlugin(before).changed()); // not without asking
    const authoring::FixResult fixed = authoring::FixPlugin(before, {.renumber = true});
    EXPECT_EQ(fixed.renamedKeys, 3);
    const std::vector<std::string> reading = Reading(box, fixed.bytes);
    const std::vector<std::string> expected = {
        "--",     "--",     "--",
        "wait|1", "wait|3", "wait|7",
        "--",     "--",     *ConvertProtectLine("file|C:\\x\\a.t")};
    EXPECT_EQ(std::vector<std::string>(reading.end() - expected.size(), reading.end()), expected);
    EXPECT_TRUE(authoring::LintPluginBytes(fixed.bytes, "t").empty());
}

// A repeated action or protected line goes; the lines after it move up, so the engine reads
// every other line as before and the family keeps no gap.
TEST(LintFix, RepeatedLinesGoAndTheFamilyStaysWhole) {
    test_support::TestMachine box;
    const std::string head = "[1]\nName=Test\nUID=\nID={6F9619FF-8B86-D011-B42D-00C04FC964FF}\n";
    const std::string before = Bytes(head + "Action1=file|delete|C:\\a\\*.t|-\n"
                                            "Action2=FILE|Delete| C:\\A\\*.t |-\n"
                                            "Action3=wait|3\n"
                                            "Action4=wait|3\n"
                                            "Action5=wait|5\n"
                                            "Protect1=file|C:\\x\\a.t\n"
                                            "Protect2=file|C:\\x\\b.t\n");
    const authoring::FixResult fixed = authoring::FixPlugin(before);
    EXPECT_EQ(fixed.removedLines, 2);
    EXPECT_EQ(fixed.renamedKeys, 2);
    const std::string expected = Bytes(head + "Action1=file|delete|C:\\a\\*.t|-\n"
                                              "Action2=wait|3\n"
                                              "Action3=wait|5\n"
                                              "Protect1=file|C:\\x\\a.t\n"
                                              "Protect2=file|C:\\x\\b.t\n");
    EXPECT_EQ(fixed.bytes, expected);
    EXPECT_TRUE(authoring::LintPluginBytes(fixed.bytes, "t").empty());
}

// A later line that bears a key the move would give (a repeated key, read by nobody now) would
// become the one read: that family is left as it is.
TEST(LintFix, RepeatedLineStaysWhereAMovedKeyWouldClash) {
    const std::string before =
        Bytes("[1]\nName=Test\nAction1=wait|1\nAction2=wait|1\nAction3=wait|3\n"
              "Action2=wait|9\n");
    const authoring::FixResult fixed = authoring::FixPlugin(before);
    EXPECT_EQ(fixed.removedLines, 0);
    EXPECT_EQ(fixed.bytes, before);
}

// Changes far apart make hunks of their own, each with three lines of context.
TEST(LintFix, DiffHasAHunkPerDistantChange) {
    std::string text = "[1]\nName=Test\nUID=\nID={6F9619FF-8B86-D011-B42D-00C04FC964FF}\n";
    for (int n = 1; n <= 12; ++n)
        text += "Action" + std::to_string(n) + (n == 2 || n == 11 ? " = " : "=") + "wait|" +
                std::to_string(n) + "\n";
    const std::string bytes = Bytes(text);
    const authoring::FixResult fixed = authoring::FixPlugin(bytes);
    EXPECT_EQ(authoring::FixDiff(bytes, fixed, "p.sig"),
              "--- p.sig\n+++ p.sig\n"
              "@@ -3,7 +3,7 @@\n UID=\n ID={6F9619FF-8B86-D011-B42D-00C04FC964FF}\n"
              " Action1=wait|1\n-Action2 = wait|2\n+Action2=wait|2\n"
              " Action3=wait|3\n Action4=wait|4\n Action5=wait|5\n"
              "@@ -12,5 +12,5 @@\n Action8=wait|8\n Action9=wait|9\n Action10=wait|10\n"
              "-Action11 = wait|11\n+Action11=wait|11\n Action12=wait|12\n");
    EXPECT_EQ(authoring::FixDiff(fixed.bytes, authoring::FixPlugin(fixed.bytes), "p.sig"), "");
}

} // namespace
