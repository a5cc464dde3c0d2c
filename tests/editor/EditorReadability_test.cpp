// What the author sees of the window at the size it opens with, under every style that ships:
// every control's text whole, the file path shown, and every text standing out from the
// background it is drawn on.
#include "editor/AppStyleRegistry.h"
#include "editor/ElidedLabel.h"
#include "editor/LiveLint.h"
#include "editor/PluginMemo.h"
#include "editor/ReadableColour.h"
#include "tests/editor/support/EditorTestWindow.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTextBlock>
#include <gtest/gtest.h>

using namespace editor_testing;

namespace {

// Each test walks every registered style name and opens a fresh window for each one. The registry
// is a fixture member, so a style set here stays in force until TearDown puts the built-in one
// back for whatever runs next.
class EditorReadability : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureApplication();
        // TRALVINE_SOURCE_DIR has to expand to a string literal, since it is joined to the folder
        // name by literal concatenation at compile time.
        styles.registerFolder(TRALVINE_SOURCE_DIR "/data/Themes");
        // At least three names, so the loops cover several styles and not just one; ASSERT stops
        // the test here if the folder added too few.
        ASSERT_GE(styles.names().size(), 3);
    }
    void TearDown() override { styles.trySetStyle(BuiltInStyleName); }

    // The window in a style, shown at its opening size with a file in a deep folder loaded,
    // findings in the "Probleme" list, and an ordinary and an error line in the log.
    std::unique_ptr<TfmPluginEditor> openWindow(const QString& style) {
        // EXPECT rather than ASSERT: a style that fails to apply still gets a window, so the
        // remaining checks report under its trace.
        EXPECT_TRUE(styles.trySetStyle(style));
        // A path this deep is wider than the path label at the opening size, which forces the
        // label to shorten it; the second test relies on that.
        const QString folder = QStringLiteral("ein/recht/tief/verschachtelter/Ordner/für/Plug-Ins/"
                                              "von/Autoren/die/Ordnung/lieben");
        EXPECT_TRUE(QDir(box.hostPath(QString())).mkpath(folder));
        file =
            box.writeHostFile(folder + "/Reinigung.sig",
                              "[1]\r\nName=Probe\r\nAction1=file|delete|%APPDATA%\\Firma\\|++\r\n"
                              "Action3=file|delete|C:\\x|-\r\n");
        auto window = box.openWindow(script, {file});
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        // The checks below are about this size, so a window that opens at another size fails here
        // first.
        EXPECT_EQ(window->size(), QSize(888, 584));
        // Lints at once so the findings list has rows before the texts are read.
        window->LiveLint->LintNow();
        window->AddToLog("Lösche C:\\x");
        window->AddErrorToLog("Aktion Datei: Fehler");
        // Lets queued updates from the lint and the log run before the caller reads colours and
        // sizes.
        QApplication::processEvents();
        return window;
    }

    EditorTestMachine box;
    DialogScript script;
    AppStyleRegistry styles;
    // Host path of the written plug-in; the second test compares the path label's full text with
    // it.
    QString file;
};

// A text and what it is drawn on.
struct Reading {
    std::string where;
    QColor text;
    QColor background;
};

// Class name, then the object name if set: a QLabel named "x" gives "QLabel x", an unnamed one
// just "QLabel".
std::string Name(const QWidget* widget) {
    const QString name = widget->objectName();
    return std::string(widget->metaObject()->className()) +
           (name.isEmpty() ? std::string() : " " + name.toStdString());
}

// The colour of the nearest widget that paints its background (the window at the latest).
QColor PaintedBackground(const QWidget* widget) {
    // Walks up through the parents: a widget that neither fills its background nor is a window is
    // drawn on what lies beneath it, so the first one that does decides. Every parent chain ends
    // at a window, so the empty colour is only returned for a null widget.
    for (const QWidget* w = widget; w; w = w->parentWidget())
        if (w->autoFillBackground() || w->isWindow())
            return w->palette().color(w->backgroundRole());
    return {};
}

// Scintilla answers colours packed as 0xBBGGRR, red in the low byte: 0x3366FF gives red 0xFF,
// green 0x66, blue 0x33.
QColor ScintillaColour(QsciScintilla& memo, unsigned int message, int style) {
    const long bgr = memo.SendScintilla(message, static_cast<unsigned long>(style));
    return QColor(bgr & 0xff, (bgr >> 8) & 0xff, (bgr >> 16) & 0xff);
}

// Every text of the window that shows, with its colours as the style draws them.
std::vector<Reading> ReadTexts(TfmPluginEditor& window) {
    std::vector<Reading> readings;
    // findChildren returns only descendants, so the window itself is added in front.
    QList<QWidget*> widgets = window.findChildren<QWidget*>();
    widgets.prepend(&window);
    for (QWidget* widget : widgets) {
        // Hidden and disabled widgets are skipped, as is every top-level widget other than the
        // window, such as a dialog parented to it; the window is kept because both sides of the
        // comparison are true for it.
        if (!widget->isVisible() || !widget->isEnabled() ||
            widget->isWindow() != (widget == &window))
            continue;
        // Polishing applies the style's palette; a widget not yet polished could report the
        // palette it was created with.
        widget->ensurePolished();
        const QPalette& p = widget->palette();
        const std::string where = Name(widget);
        // Tried before the generic branches, because the memo's colours come from Scintilla and
        // not from its palette.
        if (auto* memo = qobject_cast<TPluginMemo*>(widget)) {
            // The buffer keeps its own colours: each style of its highlighting on its paper.
            for (int style = 0; style <= 8; ++style)
                readings.push_back(
                    {where + " style " + std::to_string(style),
                     ScintillaColour(*memo, QsciScintilla::SCI_STYLEGETFORE, style),
                     ScintillaColour(*memo, QsciScintilla::SCI_STYLEGETBACK, style)});
            readings.push_back({where + " matching text",
                                ScintillaColour(*memo, QsciScintilla::SCI_STYLEGETFORE,
                                                QsciScintilla::STYLE_BRACELIGHT),
                                ScintillaColour(*memo, QsciScintilla::SCI_STYLEGETBACK,
                                                QsciScintilla::STYLE_BRACELIGHT)});
        } else if (auto* combo = qobject_cast<QComboBox*>(widget)) {
            readings.push_back({where, p.color(QPalette::ButtonText), p.color(QPalette::Button)});
            // The placeholder is only drawn while no item is current, so its colour is read only
            // then.
            if (combo->currentIndex() < 0 && !combo->placeholderText().isEmpty())
                readings.push_back({where + " placeholder", p.color(QPalette::PlaceholderText),
                                    p.color(QPalette::Button)});
        } else if (qobject_cast<QPushButton*>(widget)) {
            // Push buttons are read on the Button colour; other buttons, such as check boxes, fall
            // to the next branch and are read on what lies under them.
            readings.push_back({where, p.color(QPalette::ButtonText), p.color(QPalette::Button)});
        } else if (qobject_cast<QLabel*>(widget) || qobject_cast<QAbstractButton*>(widget)) {
            if (auto* label = qobject_cast<QLabel*>(widget); label && label->text().isEmpty())
                continue;
            readings.push_back(
                {where, p.color(widget->foregroundRole()), PaintedBackground(widget)});
        } else if (qobject_cast<QMenuBar*>(widget)) {
            readings.push_back({where, p.color(QPalette::ButtonText), p.color(QPalette::Window)});
        } else if (auto* view = qobject_cast<QAbstractItemView*>(widget)) {
            const QColor base = p.color(QPalette::Base);
            readings.push_back({where, p.color(QPalette::Text), base});
            // Only rows whose first column sets its own foreground add a reading; the other rows
            // use the view's Text colour, which was already read above.
            if (QAbstractItemModel* model = view->model())
                for (int row = 0; row < model->rowCount(); ++row) {
                    const QVariant brush = model->index(row, 0).data(Qt::ForegroundRole);
                    if (brush.isValid())
                        readings.push_back({where + " row " + std::to_string(row),
                                            brush.value<QBrush>().color(), base});
                }
        } else if (auto* edit = qobject_cast<QPlainTextEdit*>(widget)) {
            const QColor base = p.color(QPalette::Base);
            readings.push_back({where, p.color(QPalette::Text), base});
            // Each fragment with its own text colour is read against its block's background if the
            // block sets one, or against Base if it does not; the reading is named by the block's
            // text.
            for (QTextBlock block = edit->document()->begin(); block.isValid();
                 block = block.next())
                for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment) {
                    const QTextCharFormat format = fragment.fragment().charFormat();
                    if (format.hasProperty(QTextFormat::ForegroundBrush))
                        readings.push_back(
                            {where + " \"" + block.text().toStdString() + "\"",
                             format.foreground().color(),
                             block.blockFormat().hasProperty(QTextFormat::BackgroundBrush)
                                 ? block.blockFormat().background().color()
                                 : base});
                }
        }
    }
    return readings;
}

// Each style gets its own window, and SCOPED_TRACE puts the style name on every failure inside the
// loop.
TEST_F(EditorReadability, EveryTextStandsOutFromItsBackgroundInEveryStyle) {
    for (const QString& style : styles.names()) {
        SCOPED_TRACE(style.toStdString());
        auto window = openWindow(style);
        const std::vector<Reading> readings = ReadTexts(*window);
        // More than 30 readings guards against a walk that found almost nothing and so passed
        // every contrast check.
        EXPECT_GT(readings.size(), 30u);
        // The failure message names the reading and both colours as #rrggbb.
        for (const Reading& r : readings)
            EXPECT_GE(ContrastRatio(r.text, r.background), ReadableContrast)
                << r.where << ": " << r.text.name().toStdString() << " on "
                << r.background.name().toStdString();
    }
}

TEST_F(EditorReadability, ControlsAreWholeAndThePathShowsAtTheOpeningSize) {
    for (const QString& style : styles.names()) {
        SCOPED_TRACE(style.toStdString());
        auto window = openWindow(style);
        int checked = 0;
        for (QWidget* widget : window->findChildren<QWidget*>()) {
            // Elided labels are skipped because they may be narrower than their text; the path
            // label is checked on its own below.
            if (!widget->isVisible() || widget->isWindow() || qobject_cast<TElidedLabel*>(widget))
                continue;
            // Any button counts as showing text, a label only when its text is non-empty.
            const bool hasText =
                qobject_cast<QAbstractButton*>(widget) ||
                (qobject_cast<QLabel*>(widget) && !static_cast<QLabel*>(widget)->text().isEmpty());
            if (!hasText)
                continue;
            ++checked;
            // A width below the size hint would cut the text; the height is held only to the
            // minimum size hint.
            EXPECT_GE(widget->width(), widget->sizeHint().width()) << Name(widget);
            EXPECT_GE(widget->height(), widget->minimumSizeHint().height()) << Name(widget);
            const QRect inWindow(widget->mapTo(window.get(), QPoint(0, 0)), widget->size());
            EXPECT_TRUE(window->rect().contains(inWindow)) << Name(widget);
        }
        // At least 12, so the loop cannot pass by finding few controls.
        EXPECT_GE(checked, 12);
        // Every menu of the bar shows, none in the bar's overflow.
        for (QAction* menu : window->mnuMain->actions())
            EXPECT_TRUE(window->mnuMain->rect().contains(window->mnuMain->actionGeometry(menu)))
                << menu->text().toStdString();

        // The path, shortened in the middle: its start and the file name stay.
        auto* path = static_cast<TElidedLabel*>(window->edtPluginName);
        EXPECT_EQ(path->text(), file);
        const QString shown = path->ShownText();
        // U+2026 is the ellipsis that stands in for the cut middle, and the first five characters
        // of the path stay in front of it.
        EXPECT_TRUE(shown.contains(QChar(0x2026))) << shown.toStdString();
        EXPECT_TRUE(shown.startsWith(file.left(5))) << shown.toStdString();
        EXPECT_TRUE(shown.endsWith("Reinigung.sig")) << shown.toStdString();
        EXPECT_TRUE(
            window->rect().contains(QRect(path->mapTo(window.get(), QPoint(0, 0)), path->size())));
    }
}

} // namespace
