// The conventions of a Qt editor around the window's own behaviour: shortcuts and their
// tooltips, Qt's texts in German, dialogs readable under every shipped style, the replace
// count and tab order, the log's red errors and run bands, the growing line-number margin.
#include "editor/AppStyleRegistry.h"
#include "editor/PluginMemo.h"
#include "editor/ProgramIcon.h"
#include "editor/QtTranslations.h"
#include "editor/ReadableColour.h"
#include "editor/SearchDialogs.h"
#include "tests/editor/support/EditorTestWindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <cmath>
#include <gtest/gtest.h>

using namespace editor_testing;

namespace {

// The window is shown and made active because QTest key clicks and shortcuts reach only the active
// window.
class EditorConventions : public ::testing::Test {
protected:
    void SetUp() override {
        window = box.openWindow(script);
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }

    EditorTestMachine box;
    DialogScript script;
    std::unique_ptr<TfmPluginEditor> window;
};

TEST_F(EditorConventions, ShortcutsDoWhatTheirButtonsDoAndTheTooltipsNameThem) {
    EXPECT_TRUE(window->Button2->toolTip().endsWith("(Strg+O)"));
    EXPECT_TRUE(window->btnSpeichern->toolTip().endsWith("(Strg+S)"));
    // The menu bar holds the commands with their shortcuts, those without a button too.
    QStringList menus;
    for (QAction* menu : window->mnuMain->actions())
        menus << menu->text();
    EXPECT_EQ(menus, QStringList({"&Datei", "&Bearbeiten", "&Plug-In", "&Hilfe"}));
    EXPECT_EQ(window->acSpeichernUnter->shortcut().toString(), "Ctrl+Shift+S");
    EXPECT_EQ(window->acMalwareTemplate->shortcut().toString(), "Ctrl+M");
    EXPECT_EQ(window->Button5->toolTip(), "(Strg+F)");
    EXPECT_EQ(window->btnReplace->toolTip(), "(Strg+H)");
    EXPECT_EQ(window->SpeedButton1->toolTip(), "(F5)");

    // The file dialog that Ctrl+O opens answers with `openFile`.
    script.openFile = box.writeHostFile("a.sig", "[1]\r\nName=Kurz\r\nAction1=ras|x\r\n");
    QTest::keyClick(window->mmoSignatur, Qt::Key_O, Qt::ControlModifier);
    // The last CR LF leaves an empty last line in the buffer.
    EXPECT_EQ(window->BufferLines(), QStringList({"[1]", "Name=Kurz", "Action1=ras|x", ""}));

    window->mmoSignatur->setCursorPosition(0, 0);
    QTest::keyClicks(window->mmoSignatur, ";x=1");
    QTest::keyClick(window->mmoSignatur, Qt::Key_Return);
    QTest::keyClick(window->mmoSignatur, Qt::Key_S, Qt::ControlModifier);
    // Ctrl+S writes back to the opened file with CR LF line ends.
    EXPECT_TRUE(ReadBytes(*script.openFile).startsWith(";x=1\r\n[1]"));
    script.saveFile = box.hostPath("b.sig");
    QTest::keyClick(window->mmoSignatur, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    // Ctrl+Shift+S saves under `saveFile`, and the window then tracks that name.
    EXPECT_EQ(window->CurrentFileName(), *script.saveFile);

    QTest::keyClick(window->mmoSignatur, Qt::Key_F5);
    EXPECT_TRUE(LogLines(*window).contains("START"));

    QTest::keyClick(window->mmoSignatur, Qt::Key_F, Qt::ControlModifier);
    EXPECT_TRUE(window->Find->isVisible());
    window->Find->edtFindText->setText("ras");
    // The cursor goes back to the start and the window is made active again, because the Find
    // dialog took the focus; F3 searches onward from the cursor.
    window->mmoSignatur->setCursorPosition(0, 0);
    window->activateWindow();
    QTest::keyClick(window->mmoSignatur, Qt::Key_F3);
    EXPECT_EQ(window->mmoSignatur->selectedText(), "ras");
    QTest::keyClick(window->mmoSignatur, Qt::Key_H, Qt::ControlModifier);
    EXPECT_TRUE(window->FindReplace->isVisible());
}

TEST_F(EditorConventions, ReplaceAllSaysHowManyAndTabGoesFieldByField) {
    TFindReplaceDialog& dialog = *window->FindReplace;
    window->mmoSignatur->SetLines({"a.tmp", "b.tmp", "c.tmp"});
    dialog.edtFindText->setText(".tmp");
    dialog.edtReplaceText->setText(".log");
    QTest::mouseClick(dialog.btnReplaceAll, Qt::LeftButton);
    EXPECT_EQ(dialog.lblReplaced->text(), "3 Stellen ersetzt");

    // The focus chain from the search text, skipping what takes no tab focus.
    QList<QWidget*> chain;
    // Walks the focus chain until it wraps back to the search text or four widgets are collected,
    // keeping only widgets that take tab focus.
    for (QWidget* w = dialog.edtFindText->nextInFocusChain();
         w != dialog.edtFindText && chain.size() < 4; w = w->nextInFocusChain())
        if (w->focusPolicy() & Qt::TabFocus)
            chain.append(w);
    EXPECT_EQ(chain, (QList<QWidget*>{dialog.edtReplaceText, dialog.cbMatchCase, dialog.cbWholeWord,
                                      dialog.cbRegularExpression}));
}

// The colour of the block's first fragment, so a line is taken to have a single colour.
QColor LineColour(const QTextBlock& block) {
    return block.begin().fragment().charFormat().foreground().color();
}

TEST_F(EditorConventions, LogShowsErrorsInRedAndSetsEachRunOff) {
    window->btnClearLogClick();
    // A wait without its seconds is a failure the engine reports.
    window->mmoSignatur->SetLines({"[1]", "Name=Zweimal", "Action1=wait"});
    // Two runs of the same failing plug-in, so the log should hold two bands and the same failure
    // lines twice.
    for (int run = 0; run < 2; ++run)
        QTest::mouseClick(window->SpeedButton1, Qt::LeftButton);

    ASSERT_EQ(LogLines(*window).count("START"), 2);
    QStringList bands;
    QStringList red;
    for (QTextBlock block = window->mmoLog->document()->begin(); block.isValid();
         block = block.next()) {
        // A background brush marks a band line; every other line must be either red (255, 96, 96)
        // or green (128, 255, 128).
        if (block.blockFormat().background().style() != Qt::NoBrush)
            bands << block.text();
        if (LineColour(block) == QColor(255, 96, 96))
            red << block.text();
        else
            EXPECT_EQ(LineColour(block), QColor(128, 255, 128)) << block.text().toStdString();
    }
    EXPECT_EQ(bands, QStringList({"START", "START"})); // the first line of each run
    const QStringList failure = {"WaitAction: error not enough params",
                                 "Untersuchung Aktionselement: nicht erfolgreich wait"};
    EXPECT_EQ(red, failure + failure) << LogLines(*window).join("\n").toStdString();
    EXPECT_EQ(window->mmoLog->document()->lastBlock().text(), "ENDE");
}

TEST_F(EditorConventions, LogSharesTheExtraHeightAndTheMarginGrowsWithTheLines) {
    // The heights are taken before the window grows by 200 pixels, and both the log and the buffer
    // must take a share of the extra space.
    const int logBefore = window->mmoLog->height();
    const int bufferBefore = window->mmoSignatur->height();
    window->resize(window->width(), window->height() + 200);
    QApplication::processEvents();
    EXPECT_GT(window->mmoLog->height(), logBefore + 40);
    EXPECT_GT(window->mmoSignatur->height(), bufferBefore + 50);

    const int narrow = window->mmoSignatur->marginWidth(0);
    // 123456 lines need a six-digit number in the margin, which widens it; going back to one line
    // narrows it to the width it had at first.
    window->mmoSignatur->SetLines(QStringList(123456, QStringLiteral("x")));
    EXPECT_GT(window->mmoSignatur->marginWidth(0), narrow);
    window->mmoSignatur->SetLines({"x"});
    EXPECT_EQ(window->mmoSignatur->marginWidth(0), narrow);
}

TEST(EditorQtTexts, FileDialogSpeaksGerman) {
    EnsureApplication();
    ASSERT_TRUE(InstallGermanQtTranslations(*QCoreApplication::instance()));
    QFileDialog dialog;
    // The non-native dialog is built from Qt's own widgets, whose texts come from the German
    // translations just installed.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    QStringList texts;
    for (const QLabel* label : dialog.findChildren<QLabel*>())
        texts << label->text();
    for (const QPushButton* button : dialog.findChildren<QPushButton*>())
        texts << button->text();
    EXPECT_TRUE(texts.contains("Abbrechen")) << texts.join(" | ").toStdString();
    // "&" marks the mnemonic letter in the caption.
    EXPECT_TRUE(texts.contains("Datei&name:")) << texts.join(" | ").toStdString();
}

// Under each style that ships, the captions in the search dialogs and in a message box of the
// window stand out from the dialog's background as well as on the window itself.
TEST(EditorDialogContrast, CaptionsAreReadableUnderEveryShippedStyle) {
    // Reads the shipped themes from the source tree; at least three are expected.
    EditorTestMachine box;
    AppStyleRegistry styles;
    styles.registerFolder(TRALVINE_SOURCE_DIR "/data/Themes");
    ASSERT_GE(styles.names().size(), 3);
    for (const QString& name : styles.names()) {
        SCOPED_TRACE(name.toStdString());
        ASSERT_TRUE(styles.trySetStyle(name));
        DialogScript script;
        auto window = box.openWindow(script);
        window->show();
        // This local `box` hides the EditorTestMachine `box` in the loop body and has the window
        // as its parent.
        QMessageBox box(QMessageBox::Question, "Frage", "Änderungen speichern?",
                        QMessageBox::Save | QMessageBox::Cancel, window.get());
        QList<QDialog*> dialogs{window->Find, window->FindReplace, &box};
        for (QDialog* dialog : dialogs) {
            dialog->show();
            QApplication::processEvents();
            const QColor background = dialog->palette().color(QPalette::Window);
            // Only visible labels, check boxes and radio buttons are checked; ensurePolished makes
            // the style set the palette first, and the text colour must reach a contrast of at
            // least 4.5 to 1 against the dialog's window colour.
            for (QWidget* caption : dialog->findChildren<QWidget*>()) {
                if (!qobject_cast<QLabel*>(caption) && !qobject_cast<QCheckBox*>(caption) &&
                    !qobject_cast<QRadioButton*>(caption))
                    continue;
                if (!caption->isVisible())
                    continue;
                caption->ensurePolished();
                const QColor text = caption->palette().color(caption->foregroundRole());
                EXPECT_GE(ContrastRatio(text, background), 4.5)
                    << caption->metaObject()->className() << " in "
                    << dialog->windowTitle().toStdString() << ": " << text.name().toStdString()
                    << " on " << background.name().toStdString();
            }
            dialog->hide();
        }
    }
}

} // namespace

namespace {

TEST(ProgramIconTest, ShippedPictureDrawsAndAMissingOneGivesNoIcon) {
    EnsureApplication();
    // ProgramIcon takes a folder path that ends with a slash; a folder without the picture gives a
    // null icon, while the shipped one must draw at 48 by 48.
    const QIcon shipped = ProgramIcon(QStringLiteral(TRALVINE_SOURCE_DIR "/data/desktop/"));
    ASSERT_FALSE(shipped.isNull()) << "Qt's SVG icon engine is missing or the picture is broken";
    EXPECT_EQ(shipped.pixmap(48, 48).size(), QSize(48, 48));
    QTemporaryDir empty;
    EXPECT_TRUE(ProgramIcon(empty.path() + QLatin1Char('/')).isNull());
}

} // namespace
