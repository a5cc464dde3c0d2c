// What keeps an author's work: the modified state in the title, "Änderungen speichern?" before
// the buffer is replaced or the window closes, the overwrite and code-page questions of saving,
// start content that undo cannot remove, and files that load as what they hold or not at all.
#include "editor/PluginMemo.h"
#include "tests/editor/support/EditorTestWindow.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

using namespace editor_testing;

namespace {

// The question for an untitled buffer. The typographic quotes „ and “ must match character for
// character.
const QString SaveQuestion = "Änderungen an „Unbenannt“ speichern?";

// Each test gets a fresh machine, dialog script and window; SetUp opens the window on that
// machine.
class EditorUnsavedWork : public ::testing::Test {
protected:
    void SetUp() override { window = box.openWindow(script); }

    // An edit as the author makes it: typed into the buffer.
    void typeIntoBuffer(const QString& text) {
        window->mmoSignatur->setCursorPosition(0, 0);
        QTest::keyClicks(window->mmoSignatur, text);
    }

    // A line typed above the first one.
    void typeLine(const QString& text) {
        typeIntoBuffer(text);
        // Return splits the line, so the typed text becomes a line of its own above the former
        // first line.
        QTest::keyClick(window->mmoSignatur, Qt::Key_Return);
    }

    EditorTestMachine box;
    DialogScript script;
    // Some tests replace this window; the unique_ptr destroys the previous one.
    std::unique_ptr<TfmPluginEditor> window;
};

TEST_F(EditorUnsavedWork, StartContentIsNoEditAndTypingMarksTheTitle) {
    const QStringList start = window->BufferLines();
    EXPECT_EQ(window->windowTitle(), "Unbenannt[*] — Tralvine Plug-In Editor");
    EXPECT_FALSE(window->isWindowModified());
    // The start content is not on the undo stack, so undo leaves it as it is.
    EXPECT_FALSE(window->mmoSignatur->isUndoAvailable());
    window->mmoSignatur->undo();
    EXPECT_EQ(window->BufferLines(), start);

    typeIntoBuffer("x");
    EXPECT_TRUE(window->isWindowModified());
    EXPECT_TRUE(window->IsBufferModified());
    window->mmoSignatur->undo();
    EXPECT_EQ(window->BufferLines(), start);
    // Undoing back to the start clears the modified state again, so that state follows the undo
    // stack's clean point.
    EXPECT_FALSE(window->isWindowModified());
    EXPECT_TRUE(script.questions.isEmpty());
}

// Each way the buffer can be replaced or the window closed, answered with each button.
TEST_F(EditorUnsavedWork, EveryReplacementAsksFirst) {
    const QString other = box.writeHostFile("other.sig", "[1]\r\nName=Andere\r\n");
    struct Replacement {
        const char* what;
        std::function<void()> act;
    };
    // Three ways to replace the buffer or close the window: closing, loading through Button2 with
    // a file queued in the script, and dropping a file on the window.
    const Replacement replacements[] = {
        {"close", [&] { window->close(); }},
        {"Laden",
         [&] {
             script.openFile = other;
             QTest::mouseClick(window->Button2, Qt::LeftButton);
         }},
        {"drop", [&] { window->JamDropFiles1Drop({other}); }},
    };
    for (const Replacement& replacement : replacements) {
        SCOPED_TRACE(replacement.what);
        // Each round starts with a new, unedited window from the same machine and script.
        window = box.openWindow(script);
        window->show();
        script.questions.clear();
        typeIntoBuffer("Mein ");
        const QStringList edited = window->BufferLines();

        // Abbrechen: nothing happens.
        script.answers = {QMessageBox::Cancel};
        // Cancel: the question is asked once, and the buffer and visibility stay as they were.
        replacement.act();
        EXPECT_EQ(script.questions, QStringList({SaveQuestion}));
        EXPECT_EQ(window->BufferLines(), edited);
        EXPECT_TRUE(window->isVisible());

        // Speichern: the edits go to the file chosen, then the replacement goes ahead.
        script.saveFile = box.hostPath(QString("saved-%1.sig").arg(replacement.what));
        script.answers = {QMessageBox::Save};
        replacement.act();
        EXPECT_TRUE(ReadBytes(*script.saveFile).startsWith("Mein")); // trailing blank trimmed
        if (std::string(replacement.what) == "close")
            EXPECT_FALSE(window->isVisible());
        else
            EXPECT_EQ(window->BufferLines(), QStringList({"[1]", "Name=Andere", ""}));
        // Without a queued save target, the next round cannot write a file by accident.
        script.saveFile.reset();

        // Verwerfen after a new edit: replaced (or closed) without saving. The question names
        // the file now.
        window->show();
        typeIntoBuffer("Weg ");
        script.answers = {QMessageBox::Discard};
        script.questions.clear();
        // In the close round, the name is the file just saved. In the other rounds it is
        // other.sig, which replaced the buffer.
        const QString named = QFileInfo(window->CurrentFileName()).fileName();
        ASSERT_FALSE(named.isEmpty());
        replacement.act();
        EXPECT_EQ(script.questions, QStringList({"Änderungen an „" + named + "“ speichern?"}));
        if (std::string(replacement.what) == "close")
            EXPECT_FALSE(window->isVisible());
        else
            EXPECT_EQ(window->BufferLines(), QStringList({"[1]", "Name=Andere", ""}));

        // A buffer without edits is replaced without a question.
        window = box.openWindow(script);
        window->show();
        script.questions.clear();
        // An unedited window is replaced or closed without any question.
        replacement.act();
        EXPECT_TRUE(script.questions.isEmpty());
    }
}

TEST_F(EditorUnsavedWork, SavingAsksBeforeReplacingAnotherFileButNotItsOwn) {
    const QByteArray old = "[1]\r\nName=Alt\r\n";
    // A file that already exists but is not the window's own, so saving over it must ask first.
    const QString existing = box.writeHostFile("existing.sig", old);
    typeIntoBuffer("Neu ");
    script.saveFile = existing;

    // Answering No leaves the old bytes untouched and the window without a file name.
    script.answers = {QMessageBox::No};
    QTest::mouseClick(window->btnSpeichern, Qt::LeftButton);
    ASSERT_EQ(script.questions.size(), 1);
    // The overwrite question names the full path of the target file.
    EXPECT_TRUE(script.questions[0].contains(existing)) << script.questions[0].toStdString();
    EXPECT_EQ(ReadBytes(existing), old);
    EXPECT_TRUE(window->CurrentFileName().isEmpty());

    script.answers = {QMessageBox::Yes};
    QTest::mouseClick(window->btnSpeichern, Qt::LeftButton);
    // "Neu " was typed into the empty first line, so the file starts with "Neu" and CRLF: the
    // trailing blank is dropped.
    EXPECT_TRUE(ReadBytes(existing).startsWith("Neu\r\n"));
    EXPECT_EQ(window->CurrentFileName(), existing);
    EXPECT_FALSE(window->isWindowModified());
    EXPECT_EQ(window->windowTitle(), "existing.sig[*] — Tralvine Plug-In Editor");
    EXPECT_EQ(window->lblStatus->text(), "Gespeichert als: " + existing);

    // Its own file: "Speichern" writes at once, "Speichern unter..." asks for a name.
    script.questions.clear();
    script.saveFile.reset();
    typeIntoBuffer("Wieder ");
    QTest::mouseClick(window->btnSpeichern, Qt::LeftButton);
    EXPECT_TRUE(ReadBytes(existing).startsWith("Wieder Neu\r\n"));
    script.lastSavePreset.clear();
    window->acSpeichernUnter->trigger();
    // Save As offers the current file as the preset name.
    EXPECT_EQ(script.lastSavePreset, existing);
    EXPECT_TRUE(script.questions.isEmpty());
    EXPECT_TRUE(script.informations.isEmpty());
}

TEST_F(EditorUnsavedWork, SavingNamesTheLinesOutsideTheCodePageAndMayBeCancelled) {
    window->mmoSignatur->SetLines({"[1]", "Name=A → B", "Action1=x", "ShortHelp=✓"});
    script.saveFile = box.hostPath("arrow.sig");

    QTest::mouseClick(window->btnSpeichern, Qt::LeftButton);
    ASSERT_EQ(script.questions.size(), 1);
    EXPECT_TRUE(script.questions[0].startsWith("Die Zeilen 2, 4 enthalten Zeichen"))
        << script.questions[0].toStdString();
    // No answer is queued for this question, and the file is not written.
    EXPECT_FALSE(QFile::exists(*script.saveFile));
    EXPECT_TRUE(window->CurrentFileName().isEmpty());

    script.answers = {QMessageBox::Save};
    QTest::mouseClick(window->btnSpeichern, Qt::LeftButton);
    // With Save, each character the code page cannot hold is written as "?". Every line ends with
    // CRLF.
    EXPECT_EQ(ReadBytes(*script.saveFile), "[1]\r\nName=A ? B\r\nAction1=x\r\nShortHelp=?\r\n");
}

TEST_F(EditorUnsavedWork, LoadingReadsUtf8WithItsMarkAndRefusesWhatIsNoText) {
    // The three bytes EF BB BF are the UTF-8 byte order mark. They are dropped, and "Größe" is
    // decoded as UTF-8.
    script.openFile = box.writeHostFile("bom.sig", "\xEF\xBB\xBF[1]\r\nName=Größe\r\n");
    QTest::mouseClick(window->Button2, Qt::LeftButton);
    EXPECT_EQ(window->BufferLines(), QStringList({"[1]", "Name=Größe", ""}));

    const QStringList loaded = window->BufferLines();
    // The lengths are given explicitly because both literals contain NUL bytes, at which
    // QByteArray would otherwise stop.
    for (const QByteArray& bytes :
         {QByteArray("[1]\r\nName=x\0\x01\x02", 14), QByteArray("\xFF\xFE[\0"
                                                                "1\0]\0",
                                                                8)}) {
        script.errors.clear();
        script.openFile = box.writeHostFile("binary.sig", bytes);
        QTest::mouseClick(window->Button2, Qt::LeftButton);
        ASSERT_EQ(script.errors.size(), 1);
        EXPECT_TRUE(script.errors[0].contains("keine Textdatei")) << script.errors[0].toStdString();
        // A refused file changes neither the buffer nor the current file name.
        EXPECT_EQ(window->BufferLines(), loaded);
        EXPECT_TRUE(window->CurrentFileName().endsWith("bom.sig"));
    }
}

TEST_F(EditorUnsavedWork, StatusLineCountsTheLinesLoadingDropped) {
    // Kept are the section header, the commented key line ";Var1=kept" and "Name=x". A line before
    // the section, a comment without "=", a blank line, a line without "=" and the repeated
    // section are not kept.
    script.openFile = box.writeHostFile("lossy.sig", "before=section\r\n"
                                                     "[1]\r\n"
                                                     "; a comment\r\n"
                                                     ";Var1=kept\r\n"
                                                     "   \r\n"
                                                     "Name=x\r\n"
                                                     "no equals\r\n"
                                                     "[1]\r\n"
                                                     "Name=duplicate\r\n");
    QTest::mouseClick(window->Button2, Qt::LeftButton);
    EXPECT_EQ(window->BufferLines(), QStringList({"[1]", ";Var1=kept", "Name=x", ""}));
    EXPECT_TRUE(window->lblStatus->text().startsWith("5 Zeilen beim Laden verworfen"))
        << window->lblStatus->text().toStdString();

    script.openFile = box.writeHostFile("clean.sig", "[1]\r\nName=x\r\n");
    QTest::mouseClick(window->Button2, Qt::LeftButton);
    // A load that drops nothing clears the status line.
    EXPECT_TRUE(window->lblStatus->text().isEmpty());
}

TEST_F(EditorUnsavedWork, AMissingFileOnTheCommandLineIsNamed) {
    DialogScript fresh;
    const QString missing = box.hostPath("missing.sig");
    auto started = box.openWindow(fresh, {missing});
    EXPECT_EQ(fresh.errors, QStringList({"Die Datei „" + missing + "“ gibt es nicht."}));
    // After the error, the window starts with the skeleton as if no argument had been given.
    EXPECT_EQ(started->BufferLines().size(), 36); // the skeleton
    EXPECT_FALSE(started->IsBufferModified());
}

// Loading dropped the file's comment lines: the first Ctrl+S over that file asks, Abbrechen
// leaves the file as it was, and once it is written the next Ctrl+S asks no more.
TEST_F(EditorUnsavedWork, FirstSaveOverAFileWhoseLoadingDroppedLinesAsksFirst) {
    // The first line is a comment without "=", so loading drops it; this makes the count in the
    // question 1.
    const QByteArray original = "; Wer das liest: bitte nicht löschen\r\n[1]\r\nName=x\r\n";
    const QString file = box.writeHostFile("kommentiert.sig", original);
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    script.openFile = file;
    // Ctrl+O loads the file queued in openFile; the window must be active for the shortcut to
    // reach it.
    QTest::keyClick(window->mmoSignatur, Qt::Key_O, Qt::ControlModifier);
    ASSERT_EQ(window->CurrentFileName(), file);
    typeLine(";neu=1");

    script.answers = {QMessageBox::Cancel};
    QTest::keyClick(window->mmoSignatur, Qt::Key_S, Qt::ControlModifier);
    ASSERT_EQ(script.questions.size(), 1);
    EXPECT_TRUE(script.questions[0].startsWith("Beim Laden von „kommentiert.sig“ wurden 1 Zeile "
                                               "verworfen"))
        << script.questions[0].toStdString();
    EXPECT_EQ(ReadBytes(file), original);
    // After Cancel, the file keeps its original bytes and the buffer stays modified.
    EXPECT_TRUE(window->isWindowModified());

    script.answers = {QMessageBox::Save};
    QTest::keyClick(window->mmoSignatur, Qt::Key_S, Qt::ControlModifier);
    // The dropped comment is gone from the file. The buffer's final empty line becomes the extra
    // CRLF at the end.
    EXPECT_EQ(ReadBytes(file), ";neu=1\r\n[1]\r\nName=x\r\n\r\n");
    EXPECT_FALSE(window->isWindowModified());

    script.questions.clear();
    typeLine(";noch=2");
    QTest::keyClick(window->mmoSignatur, Qt::Key_S, Qt::ControlModifier);
    EXPECT_TRUE(script.questions.isEmpty());
    // The second line typed goes above the first one, and this time the save asks nothing.
    EXPECT_TRUE(ReadBytes(file).startsWith(";noch=2\r\n;neu=1\r\n"));
}

// The window's questions answer by keyboard: every button of "Änderungen … speichern?" has a
// mnemonic.
TEST(EditorQuestions, ButtonsCarryMnemonics) {
    // A QApplication must exist before any widget is created.
    EnsureApplication();
    const TEditorDialogs dialogs = TEditorDialogs::standard();
    QStringList captions;
    // The zero-delay timer fires once the modal box's event loop runs. It records the button
    // captions and clicks Abbrechen, which makes ask() return.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        for (QAbstractButton* button : box->buttons())
            captions << button->text();
        box->button(QMessageBox::Cancel)->click();
    });
    const QMessageBox::StandardButton answer = dialogs.ask(
        nullptr, TQuestion{"Änderungen an „x.sig“ speichern?",
                           QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel,
                           QMessageBox::Save});
    EXPECT_EQ(answer, QMessageBox::Cancel);
    // Sorted, because the order of a QMessageBox's buttons depends on the platform's layout.
    captions.sort();
    EXPECT_EQ(captions, QStringList({"&Abbrechen", "&Speichern", "&Verwerfen"}));
}

} // namespace
