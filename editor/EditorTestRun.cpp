// The test run of the buffer's plug-in "[1]" through the engine, and the log pane.
#include "common/Exceptions.h"
#include "editor/MachinePaths.h"
#include "editor/PluginMemo.h"
#include "editor/UDeEncryptSignatur.h"
#include "engine/PathVariables.h"
#include "engine/UMagicCleaner.h"
#include "system/PRDirectories.h"
#include "testbench/ChangeReport.h"
#include "testbench/RunLog.h"
#include "testbench/RunTotals.h"
#include "testbench/TestRun.h"

#include <QApplication>
#include <QCheckBox>
#include <QColor>
#include <QFrame>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSplitter>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <algorithm>
#include <exception>
#include <optional>

namespace {

const QColor LogText(128, 255, 128);
const QColor LogErrorText(255, 96, 96);
const QColor LogRunSeparator(40, 60, 110);
const QString RunCaption = QStringLiteral("Plug-In ausführen");
const QString RunBusyCaption = QStringLiteral("Plug-In läuft...");

} // namespace

// The dialogs show the host's folders; the plug-in gets the machine's Windows path. A choice
// outside the machine's drives is refused, since the engine can only reach the machine.
bool TfmPluginEditor::AskMachinePath(const TPathChooser& choose, const std::string& caption,
                                     const std::string& startFolder, const QString& notOnMachine,
                                     std::string& result) {
    if (!choose)
        return false;
    const std::optional<QString> chosen = choose(this, QString::fromStdString(caption),
                                                 HostFolderOfWindowsPath(FMachine, startFolder));
    if (!chosen)
        return false;
    const std::optional<std::string> windowsPath = WindowsPathOfHostPath(FMachine, *chosen);
    if (!windowsPath) {
        ShowError(notOnMachine.arg(*chosen));
        return false;
    }
    result = *windowsPath;
    return true;
}

bool TfmPluginEditor::AskPath(const std::string& caption, const std::string& rootFolder,
                              std::string& folder) {
    return AskMachinePath(FDialogs.chooseFolder, caption, rootFolder,
                          QStringLiteral("Der Ordner liegt nicht auf der Testmaschine: %1"),
                          folder);
}

bool TfmPluginEditor::AskFile(const std::string& title, const std::string& initialFolder,
                              std::string& file) {
    return AskMachinePath(FDialogs.chooseFile, title, initialFolder,
                          QStringLiteral("Die Datei liegt nicht auf der Testmaschine: %1"), file);
}

void TfmPluginEditor::AddToLog(const QString& text) {
    AppendLogLine(text, LogText);
}

void TfmPluginEditor::AddErrorToLog(const QString& text) {
    AppendLogLine(text, LogErrorText);
}

void TfmPluginEditor::AppendLogLine(const QString& text, const QColor& colour) {
    QString line = text;
    line.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QTextCursor cursor(mmoLog->document());
    cursor.movePosition(QTextCursor::End);
    if (FLogHasStartLine || !mmoLog->document()->isEmpty())
        cursor.insertBlock();
    FLogHasStartLine = false;
    // The first line of a run on a band that sets the run off from the one before (a format
    // of the line, so the pane's text stays the engine's lines).
    QTextCharFormat format;
    format.setForeground(colour);
    QTextBlockFormat block;
    if (FRunSeparatorPending)
        block.setBackground(LogRunSeparator);
    FRunSeparatorPending = false;
    cursor.setBlockFormat(block);
    cursor.insertText(line, format);
    mmoLog->verticalScrollBar()->setValue(mmoLog->verticalScrollBar()->maximum());
    // A run blocks the event loop: let the new line show now, without taking user input.
    if (FRunning)
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TfmPluginEditor::btnClearLogClick() {
    mmoLog->clear();
    FLogHasStartLine = false;
}

void TfmPluginEditor::SetRunBusy(bool busy) {
    FRunning = busy;
    SpeedButton1->setEnabled(!busy);
    SpeedButton1->setText(busy ? RunBusyCaption : RunCaption);
    if (busy)
        QApplication::setOverrideCursor(Qt::BusyCursor);
    else
        QApplication::restoreOverrideCursor();
}

void TfmPluginEditor::SpeedButton1Click() {
    // The wait action and the clean-up function keep the event loop running during a run;
    // a second run must not start inside the first.
    if (FRunning)
        return;
    if (!ConfirmRealRun())
        return;
    {
        SetRunBusy(true);
        FRunSeparatorPending = true;
        struct BusyGuard {
            TfmPluginEditor* window;
            ~BusyGuard() { window->SetRunBusy(false); }
        } guard{this};

        std::string runFile = GetTempDirectoryPath(FMachine);
        if (!runFile.empty() && runFile.back() != '\\')
            runFile += '\\';
        runFile += "act.ini";
        try {
            const std::optional<std::string> hostFile = FMachine.hostPath(runFile);
            if (!hostFile)
                throw EInOutError(runFile, "Der temporäre Ordner der Maschine fehlt", 2);
            SaveBufferTo(QString::fromStdString(*hostFile));
            RunPlugin(runFile);
        } catch (const std::exception& error) {
            ShowError(QString::fromStdString(error.what()));
        }
    }
    if (FCancelRun) {
        FCancelRun = false;
        close();
    }
}

void TfmPluginEditor::RunPlugin(const std::string& runFile) {
    TTestRunOptions options;
    options.mode = acVorschau->isChecked()     ? TTestRunMode::Preview
                   : cbSimulieren->isChecked() ? TTestRunMode::Simulated
                                               : TTestRunMode::Real;
    options.changes = true;
    TTestRun run(FMachine, options);
    // The run's engine may live in a process of its own (a preview): it gets nothing of the
    // window. The window's part of the run is the sinks and the prompts, which are always
    // called in this process.
    run.bindEngine = EngineSetUpForTests;
    run.errorSink = [this](const std::string& line) {
        AddErrorToLog(QString::fromStdString(line));
    };
    run.prompt.AskPath = [this](const std::string& caption, const std::string& root,
                                std::string& folder) { return AskPath(caption, root, folder); };
    run.prompt.AskFile = [this](const std::string& title, const std::string& initial,
                                std::string& file) { return AskFile(title, initial, file); };
    FActiveRun = &run;
    struct ActiveRunGuard {
        TTestRun*& active;
        ~ActiveRunGuard() { active = nullptr; }
    } activeGuard{FActiveRun};

    const TTestRunResult result =
        run.run([runFile](TMagicCleaner& engine,
                          int32_t& code) { return engine.ReadActionInfo(code, runFile, "1"); },
                [this](const std::string& line) { AddToLog(QString::fromStdString(line)); });
    if (result.outcome == TTestRunOutcome::NothingRan)
        return;
    // Only a run that changes a machine (the machine or the preview's copy) has changes.
    std::vector<std::string> changes;
    const bool changesMachine = options.mode != TTestRunMode::Simulated;
    if (changesMachine)
        changes = ChangeReportLines(result.changes);
    // Said once: a preview that could not have an overlay ran on a copy of the machine.
    if (!result.previewOnCopyReason.empty())
        changes.insert(changes.begin(), "Die Vorschau lief auf einer Kopie der Maschine: " +
                                            result.previewOnCopyReason);
    ShowRunResults(FormatRunTotals(result.totals), changesMachine ? &changes : nullptr);
}

void TfmPluginEditor::ClearRunResults() {
    lblRunTotals->clear();
    lblRunTotals->setToolTip(QString());
    mmoChanges->clear();
    pnlChanges->hide();
}

void TfmPluginEditor::ShowRunResults(const std::vector<std::string>& totals,
                                     const std::vector<std::string>* changes) {
    // The status line shows the sum and the drives; the tooltip adds every action line.
    QStringList shown;
    QStringList all;
    for (const std::string& line : totals) {
        all << QString::fromStdString(line);
        if (!line.starts_with("Aktion "))
            shown << QString::fromStdString(line);
    }
    lblRunTotals->setText(shown.join(QStringLiteral(" · ")));
    lblRunTotals->setToolTip(all.join(QLatin1Char('\n')));
    if (!changes)
        return;
    QStringList lines;
    for (const std::string& line : *changes)
        lines << QString::fromStdString(line);
    mmoChanges->setPlainText(lines.join(QLatin1Char('\n')));
    if (pnlChanges->isHidden()) {
        pnlChanges->show();
        // A splitter gives a pane that was hidden when its sizes were set no height; the pane
        // takes a third of the height of the buffer's region.
        QList<int> sizes = Splitter2->sizes();
        if (sizes.size() == 3 && sizes[2] < pnlChanges->minimumSizeHint().height()) {
            const int share = std::max(sizes[0] / 3, pnlChanges->minimumSizeHint().height());
            sizes[0] = std::max(sizes[0] - share, 0);
            sizes[2] = share;
            Splitter2->setSizes(sizes);
        }
    }
}
