// The exact preview beside "Plug-In nur simulieren", the pane "Änderungen" and the run totals in
// the status line.
#include "editor/PluginMemo.h"
#include "tests/editor/support/EditorTestWindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace editor_testing;

namespace {

// Opens the editor window on a test machine and puts a 4-byte probe file on it, which each test's
// plug-in deletes.
class EditorChanges : public ::testing::Test {
protected:
    void SetUp() override {
        window = box.openWindow(script);
        // hostPathOf gives the host file behind a Windows path on the test machine; "data" is 4
        // bytes, hence the "4 Bytes" in the expected texts.
        QFile file(box.hostPathOf("C:\\Users\\Public\\probe.tmp"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("data");
    }

    // Replaces the buffer with a one-action plug-in that deletes the probe, then clicks the run
    // button.
    void run() {
        window->mmoSignatur->SetLines(
            {"[1]", "Name=Probe", "Action1=file|delete|C:\\Users\\Public\\probe.tmp|-"});
        QTest::mouseClick(window->SpeedButton1, Qt::LeftButton);
    }

    // Members are destroyed in reverse order, so the window goes before the script and the machine
    // it uses.
    EditorTestMachine box;
    DialogScript script;
    std::unique_ptr<TfmPluginEditor> window;
};

// Loading another file takes the last run's totals and changes away.
TEST_F(EditorChanges, LoadingAnotherFileClearsTheRunResults) {
    window->acVorschau->setChecked(true);
    run();
    ASSERT_FALSE(window->pnlChanges->isHidden());
    // Discard answers the question about the unsaved buffer that comes before the file dialog, and
    // the dialog then returns `openFile`.
    script.answers = {QMessageBox::Discard};
    script.openFile = box.writeHostFile("andere.sig", "[1]\r\nName=Andere\r\n");
    QTest::mouseClick(window->Button2, Qt::LeftButton);
    ASSERT_EQ(window->CurrentFileName(), *script.openFile);
    EXPECT_TRUE(window->pnlChanges->isHidden());
    EXPECT_TRUE(window->mmoChanges->toPlainText().isEmpty());
    EXPECT_TRUE(window->lblRunTotals->text().isEmpty());
}

// With the preview off, the run yields totals, one tooltip line per action and no changes pane.
TEST_F(EditorChanges, SimulationShowsTotalsAndNoChanges) {
    run();
    EXPECT_EQ(window->lblRunTotals->text(),
              "Summe: 1 Datei, 4 Bytes würden gelöscht · Laufwerk C: 1 Datei, 4 Bytes");
    EXPECT_TRUE(window->lblRunTotals->toolTip().contains(
        "Aktion 1: 1 Datei, 4 Bytes (file|delete|C:\\Users\\Public\\probe.tmp|-)"));
    EXPECT_TRUE(window->pnlChanges->isHidden());
}

TEST_F(EditorChanges, PreviewRunsForRealOnACopyAndShowsWhatWouldChange) {
    // The window is shown and exposed so that layout gives the changes pane a real height.
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    window->acVorschau->setChecked(true);
    run();
    QApplication::processEvents();
    // The pane opens with room for its lines.
    EXPECT_GE(window->mmoChanges->height(), 4 * window->mmoChanges->fontMetrics().lineSpacing());
    EXPECT_TRUE(LogLines(*window).contains("FileAction: Filedeletion successful"))
        << LogLines(*window).join("\n").toStdString();
    // The probe is still on the machine, because the preview deleted it only on a copy.
    EXPECT_TRUE(QFile::exists(box.hostPathOf("C:\\Users\\Public\\probe.tmp")));
    EXPECT_FALSE(window->pnlChanges->isHidden());
    EXPECT_EQ(window->mmoChanges->toPlainText(),
              "Dateien:\n"
              "  entfernt Datei C:\\Users\\Public\\probe.tmp (4 Bytes)\n"
              "Laufwerk C: 1 Datei entfernt (4 Bytes)");
    EXPECT_TRUE(window->lblRunTotals->text().startsWith("Summe: 1 Datei, 4 Bytes würden gelöscht"));
    EXPECT_TRUE(script.errors.isEmpty()) << script.errors.join("\n").toStdString();

    // The window's own engine still runs on the machine afterwards.
    window->acVorschau->setChecked(false);
    window->btnClearLogClick();
    run();
    EXPECT_TRUE(LogLines(*window).contains("Lösche C:\\Users\\Public\\probe.tmp"));
}

} // namespace
