// The skeleton button and the Ctrl+M entry in the buffer.
#include "editor/PluginMemo.h"
#include "tests/editor/support/EditorTestWindow.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace editor_testing;

namespace {

TEST(EditorTemplates, CtrlMInsertsNumberedEntriesAboveTheCursorLine) {
    EditorTestMachine box;
    DialogScript script;
    auto window = box.openWindow(script);
    // With a single empty line, the first Ctrl+M starts numbering at [0].
    window->mmoSignatur->SetLines({""});
    window->show();
    // Key clicks reach the editor only if its window is active and focused; without this the
    // shortcut would not fire.
    QApplication::setActiveWindow(window.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    window->mmoSignatur->setCursorPosition(0, 0);

    QTest::keyClick(window->mmoSignatur, Qt::Key_M, Qt::ControlModifier);
    // The header and a block of four keys are inserted above the cursor line. The original empty
    // line stays last, below the blank line that ends the block.
    EXPECT_EQ(window->BufferLines(),
              QStringList({"[0]", "Name=", "Wert=", "Hilfe=", "Kategorie=Spionage", "", ""}));
    int line = -1, index = -1;
    window->mmoSignatur->getCursorPosition(&line, &index);
    // The cursor lands on the "Name=" line, just after the "=" (index 5), ready for the value.
    EXPECT_EQ(line, 1);
    EXPECT_EQ(index, 5);

    QTest::keyClick(window->mmoSignatur, Qt::Key_M, Qt::ControlModifier);
    // The second press inserts "[1]" at the cursor line, which was the first block's "Name=" line.
    // Its new block follows directly, pushing the earlier block down.
    EXPECT_EQ(window->BufferLines(),
              QStringList({"[0]", "[1]", "Name=", "Wert=", "Hilfe=", "Kategorie=Spionage", "",
                           "Name=", "Wert=", "Hilfe=", "Kategorie=Spionage", "", ""}));
    window->mmoSignatur->getCursorPosition(&line, &index);
    EXPECT_EQ(line, 2);
    EXPECT_EQ(index, 5);
}

TEST(EditorTemplates, SkeletonIsAppendedAndOnlyLinesWithEqualsSurviveAReload) {
    EditorTestMachine box;
    DialogScript script;
    auto window = box.openWindow(script);
    window->mmoSignatur->SetLines({"[1]", "Name=Geladen"});
    // The cursor is placed inside the first line so the test can show that the skeleton button
    // does not move it.
    window->mmoSignatur->setCursorPosition(0, 1);

    QTest::mouseClick(window->btnTemplate, Qt::LeftButton);
    QStringList lines = window->BufferLines();
    // 37 is the two existing lines plus the 35 skeleton lines, appended below them; the third line
    // is not checked.
    ASSERT_EQ(lines.size(), 37);
    EXPECT_EQ(lines.mid(0, 4), QStringList({"[1]", "Name=Geladen", lines[2], "[1]"}));
    int line = -1, index = -1;
    window->mmoSignatur->getCursorPosition(&line, &index);
    EXPECT_EQ(line, 0);
    EXPECT_EQ(index, 1);

    // Save a fresh skeleton and load it again.
    window->mmoSignatur->SetLines({""});
    QTest::mouseClick(window->btnTemplate, Qt::LeftButton);
    const QStringList skeleton = window->BufferLines();
    script.saveFile = box.hostPath("skeleton.sig");
    QTest::mouseClick(window->btnSpeichern, Qt::LeftButton);
    script.openFile = script.saveFile;
    // Button2 loads the file just written, because openFile now names it.
    QTest::mouseClick(window->Button2, Qt::LeftButton);

    // Only the section header, lines containing "=" and the final empty line survive the reload.
    // The ID and date values are copied from the saved buffer, so the expectation does not depend
    // on them.
    EXPECT_EQ(window->BufferLines(),
              QStringList({"[1]", "Name=", skeleton[6], "ShortHelp=", "Parent=", "Symbol=",
                           ";Var1=", ";Indicator1=", ";Action1=",
                           ";Falls Sie direkt einen Regulären Ausdruck angeben, müssen Sie einen "
                           "Eintrag \"PatternMatching=True\" hinzufügen.",
                           ";Protect1=", ";PatternMatching=True", "Author=", skeleton[35], ""}));
}

} // namespace
