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
const QString SaveFilter =
    QStringLiteral("Plugin(*.sig);;Katalog(*.kat);;Klartextdatei (*.txt);;Alle Dateien (*)");

std::vector<std::string> ToStdLines(const QStringList& lines) {
    std::vector<std::string> result;
    result.reserve(static_cast<size_t>(lines.size()));
    for (const QString& line : lines)
        result.push_back(line.toStdString());
    return result;
}

} // namespace

bool TfmPluginEditor::IsPluginFile(const QString& path) {
    const QString suffix = QFileInfo(path).suffix();
    return suffix.compare(QLatin1String("sig"), Qt::CaseInsensitive) == 0 ||
           suffix.compare(QLatin1String("kat"), Qt::CaseInsensitive) == 0;
}

bool TfmPluginEditor::mmoSignaturOleDropFile(const QString& fileName) {
    return QFileInfo(fileName).suffix().compare(QLatin1String("sig"), Qt::CaseInsensitive) == 0;
}

QStringList TfmPluginEditor::BufferLines() const {
    return mmoSignatur->Lines();
}

static void LoadInto(TPluginMemo& memo, const QString& path) {
    const std::vector<std::string> lines = ReadNormalisedPluginText(path.toStdString());
    QStringList text;
    text.reserve(static_cast<qsizetype>(lines.size()));
    for (const std::string& line : lines)
        text.append(QString::fromStdString(line));
    memo.SetLines(text);
}

void TfmPluginEditor::LoadPluginFile(const QString& path) {
    if (!IsPluginFile(path))
        return;
    LoadInto(*mmoSignatur, path);
    ShowFileName(QFileInfo(path).absoluteFilePath());
}

void TfmPluginEditor::Button2Click() {
    TFileDialogRequest request;
    request.title = QStringLiteral("Plugin auswählen");
    request.filter = OpenFilter;
    request.defaultSuffix = QStringLiteral("sig");
    const std::optional<QString> chosen =
        FDialogs.chooseFileToOpen ? FDialogs.chooseFileToOpen(this, request) : std::nullopt;
    if (!chosen)
        return;
    try {
        LoadInto(*mmoSignatur, *chosen);
        ShowFileName(QFileInfo(*chosen).absoluteFilePath());
    } catch (const std::exception& error) {
        ShowError(QString::fromStdString(error.what()));
    }
}

void TfmPluginEditor::SaveBufferTo(const QString& hostPath) {
    mmoSignatur->TrimTrailingBlanks();
    WriteAnsiTextFile(hostPath.toStdString(), ToStdLines(mmoSignatur->Lines()));
}

void TfmPluginEditor::btnSpeichernClick() {
    TFileDialogRequest request;
    request.title = QStringLiteral("Plugin speichern");
    request.filter = SaveFilter;
    request.defaultSuffix = QStringLiteral("sig");
    request.initialFile = edtPluginName->text();
    request.confirmOverwrite = false;
    const std::optional<QString> chosen =
        FDialogs.chooseFileToSave ? FDialogs.chooseFileToSave(this, request) : std::nullopt;
    if (!chosen)
        return;
    try {
        SaveBufferTo(*chosen);
    } catch (const std::exception& error) {
        ShowError(QString::fromStdString(error.what()));
        return;
    }
    const QString path = QFileInfo(*chosen).absoluteFilePath();
    ShowFileName(path);
    if (FDialogs.information)
        FDialogs.information(this, QStringLiteral("Gespeichert als: %1").arg(path));
}

void TfmPluginEditor::mmoSignaturFileDrop(const QString& fileName) {
    try {
        LoadPluginFile(fileName);
    } catch (const std::exception& error) {
        ShowError(QString::fromStdString(error.what()));
    }
}

void TfmPluginEditor::JamDropFiles1Drop(const QStringList& files) {
    if (!files.isEmpty())
        mmoSignaturFileDrop(files.first());
}
