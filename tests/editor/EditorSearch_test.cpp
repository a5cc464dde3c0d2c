// "Suchen" and "Suchen/Ersetzen" on the buffer.
#include "editor/PluginMemo.h"
#include "editor/SearchDialogs.h"
#include "tests/editor/support/EditorTestWindow.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace editor_testing;

namespace {

class EditorSearch : public ::testing::Test {
protected:
    void SetUp() override {
        window = box.openWindow(script);
        window->mmoSignatur->SetLines({"[1]", "Name=Temp", "Action1=file|delete|%TEMP%\\a.tmp|-",
                                       "Action2=file|delete|%temp%\\b.tmp|-"});
        window->mmoSignatur->setCursorPosition(0, 0);
    }

    EditorTestMachine box;
    DialogScript script;
    std::unique_ptr<TfmPluginEditor> window;
};

TEST_F(EditorSearch, FindsDownwardsAndReportsTheEnd) {
    // Button5 opens the find dialog, which is set to search downwards.
    QTest::mouseClick(window->Button5, Qt::LeftButton);
    EXPECT_TRUE(window->Find->isVisible());
    EXPECT_TRUE(window->Find->rbDown->isChecked());
    window->Find->edtFindText->setText("temp");
    window->Find->cbMatchCase->setChecked(true);

    QTest::mouseClick(window->Find->btnFindNext, Qt::LeftButton);
    int line = -1, index = -1;
    window->mmoSignatur->getCursorPosition(&line, &index);
    EXPECT_EQ(window->mmoSignatur->selectedText(), "temp");
    EXPECT_EQ(line, 3);

    QTest::mouseClick(window->Find->btnFindNext, Qt::LeftButton);
    EXPECT_EQ(script.informations, QStringList({"Text nicht gefunden"}));
}

TEST_F(EditorSearch, ReplacesOneMatchAtATimeOrAll) {
    QTest::mouseClick(window->btnReplace, Qt::LeftButton);
    TFindReplaceDialog& dialog = *window->FindReplace;
    dialog.edtFindText->setText("%TEMP%");
    dialog.edtReplaceText->setText("%WINDIR%");

    QTest::mouseClick(dialog.btnReplace, Qt::LeftButton); // finds the first match
    QTest::mouseClick(dialog.btnReplace, Qt::LeftButton); // replaces it, finds the next
    EXPECT_EQ(window->BufferLines()[2], "Action1=file|delete|%WINDIR%\\a.tmp|-");
    EXPECT_EQ(window->BufferLines()[3], "Action2=file|delete|%temp%\\b.tmp|-");

    dialog.edtReplaceText->setText("%TMP%");
    dialog.edtFindText->setText(".tmp");
    EXPECT_EQ(dialog.ReplaceAll(), 2);
    EXPECT_EQ(window->BufferLines()[2], "Action1=file|delete|%WINDIR%\\a%TMP%|-");
    EXPECT_EQ(window->BufferLines()[3], "Action2=file|delete|%temp%\\b%TMP%|-");

    // With no match left it returns 0 and reports "Text nicht gefunden"; the ReplaceAll that
    // succeeded showed no message, so the list holds one entry.
    EXPECT_EQ(dialog.ReplaceAll(), 0);
    EXPECT_EQ(script.informations, QStringList({"Text nicht gefunden"}));
}

// Ctrl+F and Ctrl+H take the selected text as the search text; a dialog that covers the match
// it selects moves off it.
TEST_F(EditorSearch, TheSelectionIsSearchedForAndTheDialogLeavesTheMatchInSight) {
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    window->mmoSignatur->setSelection(2, 27, 2, 32);
    ASSERT_EQ(window->mmoSignatur->selectedText(), "a.tmp");
    QTest::keyClick(window->mmoSignatur, Qt::Key_H, Qt::ControlModifier);
    EXPECT_EQ(window->FindReplace->edtFindText->text(), "a.tmp");
    window->FindReplace->hide();

    window->mmoSignatur->setSelection(3, 20, 3, 26);
    ASSERT_EQ(window->mmoSignatur->selectedText(), "%temp%");
    QTest::keyClick(window->mmoSignatur, Qt::Key_F, Qt::ControlModifier);
    TFindDialog& find = *window->Find;
    ASSERT_TRUE(find.isVisible());
    EXPECT_EQ(find.edtFindText->text(), "%temp%");
    // SelectionOnScreen is the selection's rectangle on screen, and the dialog's frame must not
    // overlap it.
    EXPECT_FALSE(find.frameGeometry().intersects(find.SelectionOnScreen()));

    // Put over the next match, the dialog moves when it selects it.
    window->mmoSignatur->setCursorPosition(0, 0);
    const QPoint match = window->mmoSignatur->viewport()->mapToGlobal(
        QPoint(static_cast<int>(window->mmoSignatur->SendScintilla(
                   QsciScintilla::SCI_POINTXFROMPOSITION, 0UL,
                   window->mmoSignatur->positionFromLineIndex(2, 20))),
               static_cast<int>(window->mmoSignatur->SendScintilla(
                   QsciScintilla::SCI_POINTYFROMPOSITION, 0UL,
                   window->mmoSignatur->positionFromLineIndex(2, 20)))));
    // The dialog is placed 20 px left of and 10 px above the match, so its frame covers the match.
    find.move(match - QPoint(20, 10));
    ASSERT_TRUE(find.frameGeometry().contains(match));
    find.cbMatchCase->setChecked(false);
    ASSERT_TRUE(find.FindNext());
    EXPECT_EQ(window->mmoSignatur->selectedText(), "%TEMP%");
    EXPECT_FALSE(find.SelectionOnScreen().isEmpty());
    EXPECT_FALSE(find.frameGeometry().intersects(find.SelectionOnScreen()));
}

} // namespace
