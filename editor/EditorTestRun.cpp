// The test run of the buffer's plug-in "[1]" through the engine, and the log pane.
#include "common/Exceptions.h"
#include "editor/MachinePaths.h"
#include "editor/PluginMemo.h"
#include "editor/UDeEncryptSignatur.h"
#include "engine/PathVariables.h"
#include "engine/UMagicCleaner.h"
#include "system/PRDirectories.h"
#include "testbench/ChangeCapture.h"
#include "testbench/ChangeReport.h"
#include "testbench/DiskCleanupSpecialFunctions.h"
#include "testbench/EngineSetup.h"
#include "testbench/PreviewMachine.h"
#include "testbench/RunLog.h"
#include "testbench/RunTotals.h"

#include <QApplication>
#include <QCheckBox>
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

void TfmPluginEditor::BindEngine(TMagicCleaner& engine) {
    ConnectRunLog(engine,
                  [this](const std::string& line) { AddToLog(QString::fromStdString(line)); });
    // Closing the window during a run cancels it before the next action.
    engine.OnBeforeAction = [this](const std::string&, TActionTyp) { return FCancelRun; };
    // The engine's failures are the log's red lines.
    engine.OnError = [this](const std::string& line) {
        FLogLineIsError = true;
        AddToLog(QString::fromStdString(line));
        FLogLineIsError = false;
        return true;
    };
    // MagicCleanerDoInternAction: the special functions, logged like every report.
    ConnectSpecialFunctions(
        engine, [this](const std::string& line) { AddToLog(QString::fromStdString(line)); });
    TVariablePrompt prompt;
    prompt.AskPath = [this](const std::string& caption, const std::string& root,
                            std::string& folder) { return AskPath(caption, root, folder); };
    prompt.AskFile = [this](const std::string& title, const std::string& initial,
                            std::string& file) { return AskFile(title, initial, file); };
    engine.SetVarPrompt(std::move(prompt));
}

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
    QString line = text;
    line.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QTextCursor cursor(mmoLog->document());
    cursor.movePosition(QTextCursor::End);
    if (FLogHasStartLine || !mmoLog->document()->isEmpty())
        cursor.insertBlock();
    FLogHasStartLine = false;
    // Error lines in red; the first line of a run on a band that sets the run off from the
    // one before (a format of the line, so the pane's text stays the engine's lines).
    QTextCharFormat format;
    format.setForeground(FLogLineIsError ? LogErrorText : LogText);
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
    const bool preview = acVorschau->isChecked();
    const bool real = preview || !cbSimulieren->isChecked();
    // A preview copies the machine with the run file just saved, and runs on a fresh engine
    // of the copy; the window's engine and machine stay as they are.
    std::optional<TPreviewMachine> copy;
    std::unique_ptr<TMagicCleaner> previewEngine;
    if (preview) {
        copy.emplace(FMachine);
        previewEngine = std::make_unique<TMagicCleaner>(copy->machine());
        ApplyEditorEngineDefaults(*previewEngine);
        BindEngine(*previewEngine);
    }
    TMagicCleaner& engine = preview ? *previewEngine : *FMagicCleaner;
    std::optional<TChangeCapture> capture;
    if (real)
        capture.emplace(engine.Machine(),
                        preview ? copy->contentComparer() : platform::ContentComparer());
    TRunTotalsRecorder totals(engine, real, preview);
    const TTestRunOutcome outcome = RunPluginTest(
        engine, [this](const std::string& line) { AddToLog(QString::fromStdString(line)); },
        [&](int32_t& code) {
            std::unique_ptr<TActionInfo> record = engine.ReadActionInfo(code, runFile, "1");
            if (record)
                totals.setActionLines(ActionLinesOf(*record, false));
            return record;
        },
        !real);
    if (outcome == TTestRunOutcome::NothingRan)
        return;
    std::vector<std::string> changes;
    if (capture)
        changes = ChangeReportLines(capture->changes());
    ShowRunResults(FormatRunTotals(totals.totals()), capture ? &changes : nullptr);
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
