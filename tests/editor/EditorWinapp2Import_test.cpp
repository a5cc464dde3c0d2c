// "Winapp2-Eintrag importieren..." (Ctrl+I): the entries of a chosen Winapp2.ini offered in a
// list filtered as the author types, the chosen entry's plug-in in the buffer after the usual
// question, and the failures said in words.
#include "editor/FilteredEntryDialog.h"
#include "editor/PluginMemo.h"
#include "tests/editor/support/EditorTestWindow.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace editor_testing;

namespace {

// A comment line and two sections. Their names end in " *", which the offered list leaves out.
const QByteArray Rules = "; rules of our own for the import\r\n"
                         "[Foo Cache *]\r\n"
                         "LangSecRef=3021\r\n"
                         "DetectFile=%AppData%\\Foo\r\n"
                         "FileKey1=%AppData%\\Foo\\Cache|*.tmp|RECURSE\r\n"
                         "[Bar Logs *]\r\n"
                         "LangSecRef=3024\r\n"
                         "RegKey1=HKCU\\Software\\Bar\\Logs\r\n";

class EditorWinapp2Import : public ::testing::Test {
protected:
    void SetUp() override {
        window = box.openWindow(script);
        // Every import in these tests opens this file, unless a test queues another one.
        script.openFile = box.writeHostFile("Winapp2.ini", Rules);
    }

    EditorTestMachine box;
    DialogScript script;
    std::unique_ptr<TfmPluginEditor> window;
};

TEST_F(EditorWinapp2Import, ChosenEntryBecomesTheUnsavedBuffer) {
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    script.listEntry = "Bar Logs";
    QTest::keyClick(window->mmoSignatur, Qt::Key_I, Qt::ControlModifier);

    // The entries are listed in file order, without the " *" suffix.
    EXPECT_EQ(script.listEntries, (QStringList{"Foo Cache", "Bar Logs"}));
    const QStringList lines = window->BufferLines();
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines.front(), "[1]");
    EXPECT_TRUE(lines.contains("Name=Bar Logs")) << lines.join('\n').toStdString();
    // QStringList::filter with a string matches substrings, not patterns, so the "|" characters
    // are literal. The RegKey1 rule must have produced such a line.
    EXPECT_FALSE(lines.filter("reg|delkey|").isEmpty()) << lines.join('\n').toStdString();
    // The imported buffer counts as modified, but the window keeps the untitled name.
    EXPECT_TRUE(window->IsBufferModified()) << "an import is not saved anywhere yet";
    EXPECT_EQ(window->windowTitle(), "Unbenannt[*] — Tralvine Plug-In Editor");
    EXPECT_TRUE(window->findChild<QLabel*>("lblStatus")->text().contains("„Bar Logs“ importiert"));
    EXPECT_TRUE(script.errors.isEmpty()) << script.errors.join('\n').toStdString();
    EXPECT_EQ(window->acWinapp2Import->shortcut().toString(), "Ctrl+I");
}

TEST_F(EditorWinapp2Import, UnsavedWorkIsAskedAboutAndCancellingKeepsIt) {
    window->mmoSignatur->setCursorPosition(0, 0);
    QTest::keyClicks(window->mmoSignatur, "x");
    const QStringList typed = window->BufferLines();
    script.listEntry = "Foo Cache";
    script.openFile.reset(); // a file dialog opened after Abbrechen would fail the test below

    window->ImportWinapp2Entry(); // the question is closed: Abbrechen
    EXPECT_EQ(script.questions, QStringList{"Änderungen an „Unbenannt“ speichern?"});
    // After Abbrechen, no list is offered at all.
    EXPECT_TRUE(script.listEntries.isEmpty());
    EXPECT_EQ(window->BufferLines(), typed);

    script.openFile = box.hostPath("Winapp2.ini");
    script.answers = {QMessageBox::Discard};
    // With Discard, the import goes ahead and replaces the typed edit.
    window->ImportWinapp2Entry();
    EXPECT_TRUE(window->BufferLines().contains("Name=Foo Cache"));
}

TEST_F(EditorWinapp2Import, FilesWithoutEntriesAndCancelledChoicesLeaveTheBuffer) {
    const QStringList start = window->BufferLines();
    // A file without sections produces one error, and the buffer is left alone.
    script.openFile = box.writeHostFile("empty.ini", "; nothing but a comment\r\n");
    window->ImportWinapp2Entry();
    ASSERT_EQ(script.errors.size(), 1);
    EXPECT_TRUE(script.errors.front().contains("enthält keine Winapp2-Einträge"));

    script.openFile = box.hostPath("Winapp2.ini");
    // With no entry chosen, the list is cancelled. No further error follows, and the buffer stays
    // unmodified.
    script.listEntry.reset();
    window->ImportWinapp2Entry();
    EXPECT_EQ(script.errors.size(), 1);
    EXPECT_EQ(window->BufferLines(), start);
    EXPECT_FALSE(window->IsBufferModified());
}

TEST(FilteredEntryDialog, TypingNarrowsTheListAndTheIndexStaysTheListsOwn) {
    EnsureApplication();
    TFilteredEntryDialog dialog(nullptr, "Wahl", {"Foo Cache", "Bar Logs", "Baz Logs", "Qux"});
    // With an empty filter, the first entry is chosen.
    EXPECT_EQ(dialog.chosenIndex(), 0);
    // The filter matches "LOGS" against "Logs" regardless of case.
    QTest::keyClicks(dialog.edtFilter, "LOGS");
    QStringList shown;
    for (int row = 0; row < dialog.lstEntries->count(); ++row)
        if (!dialog.lstEntries->item(row)->isHidden())
            shown << dialog.lstEntries->item(row)->text();
    EXPECT_EQ(shown, (QStringList{"Bar Logs", "Baz Logs"}));
    // The index refers to the full list passed in: "Bar Logs" is entry 1 there, although it is the
    // first entry shown.
    EXPECT_EQ(dialog.chosenIndex(), 1);
    // Row 2 of the list widget is "Baz Logs", which is entry 2 of the original list.
    dialog.lstEntries->setCurrentRow(2);
    EXPECT_EQ(dialog.chosenIndex(), 2);

    // The new text is appended to "LOGS". Nothing matches the result, so no entry is chosen.
    QTest::keyClicks(dialog.edtFilter, "nothing");
    EXPECT_EQ(dialog.chosenIndex(), std::nullopt);
}

} // namespace
