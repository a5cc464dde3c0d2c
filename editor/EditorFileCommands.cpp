// Loading, saving and dropping plug-in files.
#include "editor/PluginMemo.h"
#include "editor/PluginTextFile.h"
#include "editor/UDeEncryptSignatur.h"

#include <QFileInfo>
#include <QLabel>
#include <exception>

namespace {

// Qt's form of the dialogs' filters; "*" stands for every file, with or without a dot.
const QString OpenFilter =
    QStringLiteral("Plugin (*.sig);;Katalog (*.kat);;Klartextdatei (*.txt);;Alle Dateien (*)");
// Offers the same four choices as OpenFilter; RunFileDialog splits it on ";;" in the same way.
const QString SaveFilter =
    QStringLiteral("Plugin(*.sig);;Katalog(*.kat);;Klartextdatei (*.txt);;Alle Dateien (*)");

// Describes the kinds of lines that loading drops. It is inserted into both the load status text
// and the warning before saving.
const QString DroppedKinds = QStringLiteral("Kommentare und andere Zeilen ohne „=“, Zeilen vor "
                                            "dem ersten Abschnitt, doppelte Abschnitte");

// Example: 1 gives "1 Zeile", while 3 and 0 give "3 Zeilen" and "0 Zeilen".
QString LineCount(int lines) {
    return lines == 1 ? QStringLiteral("1 Zeile") : QStringLiteral("%1 Zeilen").arg(lines);
}

// Converts the lines for WriteAnsiTextFile, which takes std::string lines; toStdString encodes
// each line as UTF-8.
std::vector<std::string> ToStdLines(const QStringList& lines) {
    std::vector<std::string> result;
    result.reserve(static_cast<size_t>(lines.size()));
    for (const QString& line : lines)
        result.push_back(line.toStdString());
    return result;
}

} // namespace

// The suffix is the text after the last dot, compared without regard to case. "a.SIG" matches, but
// "a.sig.bak" (suffix "bak") and a name without a dot (empty suffix) do not.
bool TfmPluginEditor::IsPluginFile(const QString& path) {
    const QString suffix = QFileInfo(path).suffix();
    return suffix.compare(QLatin1String("sig"), Qt::CaseInsensitive) == 0 ||
           suffix.compare(QLatin1String("kat"), Qt::CaseInsensitive) == 0;
}

// Unlike IsPluginFile, this accepts only .sig, not .kat.
bool TfmPluginEditor::mmoSignaturOleDropFile(const QString& fileName) {
    return QFileInfo(fileName).suffix().compare(QLatin1String("sig"), Qt::CaseInsensitive) == 0;
}

QStringList TfmPluginEditor::BufferLines() const {
    return mmoSignatur->Lines();
}

// Replaces the whole buffer with the file's kept lines and marks the buffer unchanged. It stores
// the absolute path so SaveBuffer and ConfirmDroppedLinesLoss can compare paths in the same form.
// Callers wrap the call in a try block that catches std::exception.
void TfmPluginEditor::LoadIntoBuffer(const QString& path) {
    const TLoadedPluginText loaded = LoadPluginText(path.toStdString());
    QStringList text;
    text.reserve(static_cast<qsizetype>(loaded.lines.size()));
    for (const std::string& line : loaded.lines)
        text.append(QString::fromStdString(line));
    mmoSignatur->SetLines(text);
    MarkBufferUnchanged();
    FLoadedFile = QFileInfo(path).absoluteFilePath();
    FLinesDroppedOnLoad = loaded.droppedLines;
    ShowFileName(FLoadedFile);
    // The status is empty when nothing was dropped. With 2 dropped lines it reads "2 Zeilen beim
    // Laden verworfen (...)".
    ShowStatus(loaded.droppedLines == 0 ? QString()
                                        : QStringLiteral("%1 beim Laden verworfen (%2)")
                                              .arg(LineCount(loaded.droppedLines), DroppedKinds));
    // Results of an earlier run belong to the old text, so they are cleared.
    ClearRunResults();
}

void TfmPluginEditor::LoadPluginFile(const QString& path) {
    // A file that is not a plug-in file is ignored without any message.
    if (IsPluginFile(path))
        LoadIntoBuffer(path);
}

void TfmPluginEditor::Button2Click() {
    // If the user declines to replace the current buffer, no file dialog opens.
    if (!ConfirmBufferMayBeReplaced())
        return;
    TFileDialogRequest request;
    request.title = QStringLiteral("Plugin auswählen");
    request.filter = OpenFilter;
    request.defaultSuffix = QStringLiteral("sig");
    const std::optional<QString> chosen =
        FDialogs.chooseFileToOpen ? FDialogs.chooseFileToOpen(this, request) : std::nullopt;
    if (!chosen)
        return;
    try {
        LoadIntoBuffer(*chosen);
    } catch (const std::exception& error) {
        ShowError(QString::fromStdString(error.what()));
    }
}

void TfmPluginEditor::SaveBufferTo(const QString& hostPath) {
    // Trims the buffer itself, not a copy, so the trimmed text stays in the editor after saving.
    mmoSignatur->TrimTrailingBlanks();
    WriteAnsiTextFile(hostPath.toStdString(), ToStdLines(mmoSignatur->Lines()));
}

// Saves to the file name shown in edtPluginName, and asks for a name first when chooseName is set
// or no name is shown yet. Returns true only when the file was written. Any declined question,
// cancel or write error returns false and leaves the modified flag as it was.
bool TfmPluginEditor::SaveBuffer(bool chooseName) {
    const QString current = edtPluginName->text();
    QString target = current;
    if (chooseName || target.isEmpty()) {
        TFileDialogRequest request;
        request.title = QStringLiteral("Plugin speichern");
        request.filter = SaveFilter;
        request.defaultSuffix = QStringLiteral("sig");
        request.initialFile = current;
        // The window asks itself, and only for a file other than its own.
        request.confirmOverwrite = false;
        const std::optional<QString> chosen =
            FDialogs.chooseFileToSave ? FDialogs.chooseFileToSave(this, request) : std::nullopt;
        if (!chosen)
            return false;
        // Made absolute so it compares with current and FLoadedFile in the same form.
        target = QFileInfo(*chosen).absoluteFilePath();
        // Asks only about an existing file other than the current one; the default answer is No.
        // Saving again under the same name writes without asking.
        if (target != current && QFileInfo::exists(target) &&
            Ask(QStringLiteral("Die Datei „%1“ existiert bereits.\nSoll sie ersetzt werden?")
                    .arg(target),
                QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes)
            return false;
    }
    // The dropped-lines warning comes first; the ANSI check runs only if the user goes on.
    if (!ConfirmDroppedLinesLoss(target) || !ConfirmAnsiLoss())
        return false;
    try {
        SaveBufferTo(target);
    } catch (const std::exception& error) {
        ShowError(QString::fromStdString(error.what()));
        return false;
    }
    // The file no longer holds the dropped lines once it has been overwritten, so the warning is
    // not repeated on later saves.
    if (target == FLoadedFile)
        FLinesDroppedOnLoad = 0;
    ShowFileName(target);
    mmoSignatur->setModified(false);
    ShowStatus(QStringLiteral("Gespeichert als: %1").arg(target));
    return true;
}

bool TfmPluginEditor::ConfirmDroppedLinesLoss(const QString& target) {
    // Saving to any other file, or after nothing was dropped, goes ahead without a question.
    if (FLinesDroppedOnLoad == 0 || target != FLoadedFile)
        return true;
    return Ask(QStringLiteral("Beim Laden von „%1“ wurden %2 verworfen (%3). Speichern "
                              "überschreibt die Datei ohne sie; mit „Speichern unter...“ bleibt "
                              "sie erhalten.\nTrotzdem speichern?")
                   .arg(QFileInfo(target).fileName(), LineCount(FLinesDroppedOnLoad), DroppedKinds),
               QMessageBox::Save | QMessageBox::Cancel, QMessageBox::Cancel) == QMessageBox::Save;
}

void TfmPluginEditor::btnSpeichernClick() {
    SaveBuffer(false);
}

void TfmPluginEditor::btnSpeichernUnterClick() {
    SaveBuffer(true);
}

void TfmPluginEditor::mmoSignaturFileDrop(const QString& fileName) {
    // The file type is checked first, so a file that is not a plug-in never prompts about
    // replacing the buffer.
    if (!IsPluginFile(fileName) || !ConfirmBufferMayBeReplaced())
        return;
    try {
        LoadPluginFile(fileName);
    } catch (const std::exception& error) {
        ShowError(QString::fromStdString(error.what()));
    }
}

void TfmPluginEditor::JamDropFiles1Drop(const QStringList& files) {
    // When several files are dropped, only the first is used; an empty list does nothing.
    if (!files.isEmpty())
        mmoSignaturFileDrop(files.first());
}
