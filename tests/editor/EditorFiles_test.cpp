// Loading through "Laden" and by drops, saving through "Speichern": the reader's normalised
// text, trailing blanks trimmed in the buffer and the file, the ANSI code page with CR LF, and
// a failed save that leaves the old file as it was.
#include "editor/PluginMemo.h"
#include "tests/editor/support/EditorTestWindow.h"
#include "tests/support/FileSizeLimit.h"

#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace editor_testing;

namespace {

// The load below goes through the reader: the line before the first header, the comment and the
// line without "=", the blank line and the empty section "[empty]" all vanish, while "Name =
// \"Quoted Name\"" loses its spaces and quotes and ";Var1=kept comment" stays.
TEST(EditorFiles, LoadingShowsTheReadersNormalisedText) {
    EditorTestMachine box;
    DialogScript script;
    // The window reads its dialogs from this script, so setting openFile afterwards still decides
    // what the next open dialog returns.
    auto window = box.openWindow(script);
    script.openFile = box.writeHostFile("any.txt", "preamble=dropped\r\n"
                                                   "[1]\r\n"
                                                   "; a comment without equals\r\n"
                                                   ";Var1=kept comment\r\n"
                                                   "\r\n"
                                                   "Name = \"Quoted Name\"\r\n"
                                                   "no equals sign\r\n"
                                                   "[empty]\r\n"
                                                   "[2]\r\n"
                                                   "Action1=file|delete|C:\\x\r\n");

    // Button2 asks the script for a file and loads it; it takes no other input.
    QTest::mouseClick(window->Button2, Qt::LeftButton);

    // Each kept section comes out followed by an empty line, so the buffer ends in "".
    EXPECT_EQ(window->BufferLines(), QStringList({"[1]", ";Var1=kept comment", "Name=Quoted Name",
                                                  "", "[2]", "Action1=file|delete|C:\\x", ""}));
    // A successful load makes the opened path the current file name.
    EXPECT_EQ(window->CurrentFileName(), *script.openFile);
    EXPECT_TRUE(script.errors.isEmpty());
}

TEST(EditorFiles, SavingTrimsTheBufferAndWritesAnsiWithCrLf) {
    EditorTestMachine box;
    DialogScript script;
    auto window = box.openWindow(script);
    // Each line ends in spaces, tabs or both, and "Größe" holds letters outside ASCII, so the save
    // has to trim and to pick a code page.
    window->mmoSignatur->SetLines({"[1]  ", "Name=Größe\t ", "", "Action1=x|y \t"});
    script.saveFile = box.hostPath("out.sig");

    QTest::mouseClick(window->btnSpeichern, Qt::LeftButton);

    EXPECT_EQ(window->BufferLines(), QStringList({"[1]", "Name=Größe", "", "Action1=x|y"}));
    // The literal is split after "\xDF" so that the "e" is not read as another hex digit of that
    // escape. In the ANSI code page "ö" and "ß" take one byte each, and every line, the last
    // included, ends in CR LF.
    EXPECT_EQ(ReadBytes(*script.saveFile), QByteArray("[1]\r\nName=Gr\xF6\xDF"
                                                      "e\r\n\r\nAction1=x|y\r\n"));
    EXPECT_EQ(window->CurrentFileName(), *script.saveFile);
    EXPECT_EQ(window->lblStatus->text(), "Gespeichert als: " + *script.saveFile);
    // A plain save shows its result in the status label and opens no message box.
    EXPECT_TRUE(script.informations.isEmpty());

    // "Speichern unter..." starts from the file shown.
    script.saveFile.reset();
    // With no answer set, the save dialog yields nothing; the test only looks at the path it was
    // given as a start.
    window->acSpeichernUnter->trigger();
    EXPECT_EQ(script.lastSavePreset, box.hostPath("out.sig"));
}

TEST(EditorFiles, AFailedSaveLeavesTheOldFileAndNameUntouched) {
    EditorTestMachine box;
    DialogScript script;
    auto window = box.openWindow(script);
    const QByteArray old = "[1]\r\nName=Alt\r\n";
    // The target already exists with known bytes, so the checks below can see whether it was
    // touched.
    script.saveFile = box.writeHostFile("keep.sig", old);
    QStringList longPlugin{"[1]"};
    // With 200 long action lines the text is far bigger than the 64-byte limit set below.
    for (int i = 1; i <= 200; ++i)
        longPlugin.append(QString("Action%1=file|delete|C:\\some\\longer\\path\\%1.tmp").arg(i));
    window->mmoSignatur->SetLines(longPlugin);

    // Saving over an existing file asks first; "Yes" lets the save go on to the write that fails.
    script.answers = {QMessageBox::Yes}; // replace the existing file
    {
        // The limit object lives only in this block, so its destructor runs before the file is
        // read back.
        test_support::FileSizeLimit limit(64);
        QTest::mouseClick(window->btnSpeichern, Qt::LeftButton);
    }

    EXPECT_EQ(ReadBytes(*script.saveFile), old);
    // The "keep.sig*" pattern would also match any side file next to the target; only the original
    // may remain.
    EXPECT_EQ(QDir(box.hostPath("")).entryList({"keep.sig*"}, QDir::Files),
              QStringList({"keep.sig"}));
    // Exactly one error, and it names the file.
    ASSERT_EQ(script.errors.size(), 1);
    EXPECT_TRUE(script.errors[0].contains("keep.sig")) << script.errors[0].toStdString();
    EXPECT_TRUE(script.informations.isEmpty());
    // The name was empty before, and a failed save must not set it.
    EXPECT_TRUE(window->CurrentFileName().isEmpty());
}

TEST(EditorFiles, DropsLoadOnlyTheFirstFileAndOnlyPluginFiles) {
    EditorTestMachine box;
    DialogScript script;
    auto window = box.openWindow(script);
    const QString first = box.writeHostFile("first.sig", "[1]\r\nName=Erste\r\n");
    const QString second = box.writeHostFile("second.kat", "[1]\r\nName=Zweite\r\n");
    const QString text = box.writeHostFile("notes.txt", "[1]\r\nName=Text\r\n");
    // The buffer a new window starts with, kept for comparison with a drop that is refused.
    const QStringList skeleton = window->BufferLines();

    // Only the first dropped file counts: here it is a ".txt", so nothing loads, even though a
    // ".sig" follows it.
    window->JamDropFiles1Drop({text, first});
    EXPECT_EQ(window->BufferLines(), skeleton);

    // Now the first file is ".sig" and loads; "second.kat" and "notes.txt" are ignored.
    window->JamDropFiles1Drop({first, second, text});
    EXPECT_EQ(window->BufferLines(), QStringList({"[1]", "Name=Erste", ""}));

    // The memo's own drop handler loads a ".kat" file and makes it the current file.
    window->mmoSignaturFileDrop(second);
    EXPECT_EQ(window->BufferLines(), QStringList({"[1]", "Name=Zweite", ""}));
    EXPECT_EQ(window->CurrentFileName(), second);

    // The extension check ignores case, since "x.SIG" passes, and refuses ".kat" here.
    EXPECT_TRUE(TfmPluginEditor::mmoSignaturOleDropFile("x.SIG"));
    EXPECT_FALSE(TfmPluginEditor::mmoSignaturOleDropFile("x.kat"));
}

} // namespace
