// The buffer's modified state and the questions that keep unsaved work: before the buffer is
// replaced or the window closes, and before characters outside the ANSI code page are saved.
#include "editor/PluginMemo.h"
#include "editor/PluginTextFile.h"
#include "editor/UDeEncryptSignatur.h"
#include "testbench/TestRun.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QLabel>

namespace {

// Lists at most this many line numbers in the question.
constexpr std::size_t MaxListedLines = 10;

QString LineNumberList(const std::vector<int>& numbers) {
    QStringList shown;
    for (std::size_t i = 0; i < numbers.size() && i < MaxListedLines; ++i)
        shown << QString::number(numbers[i]);
    QString list = shown.join(QStringLiteral(", "));
    if (numbers.size() > MaxListedLines)
        list += QStringLiteral(" … (%1 Zeilen)").arg(numbers.size());
    return list;
}

} // namespace

bool TfmPluginEditor::IsBufferModified() const {
    return mmoSignatur->isModified();
}

void TfmPluginEditor::MarkBufferUnchanged() {
    mmoSignatur->SendScintilla(QsciScintillaBase::SCI_EMPTYUNDOBUFFER);
    mmoSignatur->setModified(false);
}

QMessageBox::StandardButton TfmPluginEditor::Ask(const QString& text,
                                                 QMessageBox::StandardButtons buttons,
                                                 QMessageBox::StandardButton defaultButton) {
    if (!FDialogs.ask)
        return QMessageBox::Cancel;
    return FDialogs.ask(this, TQuestion{text, buttons, defaultButton});
}

bool TfmPluginEditor::ConfirmBufferMayBeReplaced() {
    if (!IsBufferModified())
        return true;
    const QString file = CurrentFileName();
    switch (Ask(QStringLiteral("Änderungen an „%1“ speichern?")
                    .arg(file.isEmpty() ? QStringLiteral("Unbenannt") : QFileInfo(file).fileName()),
                QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel,
                QMessageBox::Save)) {
    case QMessageBox::Save:
        return SaveBuffer(false);
    case QMessageBox::Discard:
        return true;
    default:
        return false;
    }
}

bool TfmPluginEditor::ConfirmAnsiLoss() {
    std::vector<std::string> lines;
    for (const QString& line : mmoSignatur->Lines())
        lines.push_back(line.toStdString());
    const std::vector<int> numbers = LinesOutsideAnsiCodePage(lines);
    if (numbers.empty())
        return true;
    const QString where =
        numbers.size() == 1
            ? QStringLiteral("Zeile %1 enthält").arg(numbers.front())
            : QStringLiteral("Die Zeilen %1 enthalten").arg(LineNumberList(numbers));
    return Ask(QStringLiteral("%1 Zeichen, die es in der ANSI-Codepage nicht gibt; sie werden als "
                              "„?“ gespeichert.\nTrotzdem speichern?")
                   .arg(where),
               QMessageBox::Save | QMessageBox::Cancel, QMessageBox::Cancel) == QMessageBox::Save;
}

void TfmPluginEditor::closeEvent(QCloseEvent* event) {
    // The run is further down this thread's stack (the log lets window events through while
    // it goes on): the window stays until the run has returned, and closes then if asked to.
    if (FRunning) {
        event->ignore();
        if (!FCancelRun &&
            Ask(QStringLiteral("Ein Plug-In läuft noch. Den Lauf abbrechen und das Fenster "
                               "schließen?\nDie laufende Aktion wird noch beendet."),
                QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes) {
            FCancelRun = true;
            if (FActiveRun)
                FActiveRun->cancel();
        }
        return;
    }
    if (ConfirmBufferMayBeReplaced())
        event->accept();
    else
        event->ignore();
}

void TfmPluginEditor::ShowStatus(const QString& text) {
    lblStatus->setText(text);
    lblStatus->setToolTip(text);
}
