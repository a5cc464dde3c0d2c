// "Winapp2-Eintrag importieren...": one entry of a Winapp2.ini file, converted, becomes the
// buffer's plug-in. The buffer stays unsaved (and modified), so nothing is written until the
// author saves it.
#include "authoring/winapp2/Winapp2Conversion.h"
#include "editor/PluginMemo.h"
#include "editor/UDeEncryptSignatur.h"

#include <QFileInfo>

namespace {

QString Text(const std::string& utf8) {
    return QString::fromStdString(utf8);
}

} // namespace

void TfmPluginEditor::ImportWinapp2Entry() {
    if (!ConfirmBufferMayBeReplaced())
        return;
    TFileDialogRequest request;
    request.title = QStringLiteral("Winapp2.ini auswählen");
    request.filter = QStringLiteral("Winapp2 (*.ini);;Alle Dateien (*)");
    const std::optional<QString> file =
        FDialogs.chooseFileToOpen ? FDialogs.chooseFileToOpen(this, request) : std::nullopt;
    if (!file)
        return;
    const std::optional<std::vector<Winapp2Entry>> entries = ReadWinapp2File(file->toStdString());
    if (!entries || entries->empty()) {
        ShowError(entries ? QStringLiteral("„%1“ enthält keine Winapp2-Einträge.").arg(*file)
                          : QStringLiteral("„%1“ lässt sich nicht lesen.").arg(*file));
        return;
    }
    QStringList names;
    for (const Winapp2Entry& entry : *entries)
        names << Text(entry.name);
    const std::optional<int> chosen =
        FDialogs.chooseListEntry
            ? FDialogs.chooseListEntry(this, QStringLiteral("Winapp2-Eintrag importieren"), names)
            : std::nullopt;
    if (!chosen || *chosen < 0 || *chosen >= names.size())
        return;

    const Winapp2Conversion conversion = ConvertWinapp2Entry((*entries)[*chosen]);
    if (!conversion.converted) {
        ShowError(QStringLiteral("„%1“ lässt sich nicht übernehmen: %2")
                      .arg(names[*chosen], Text(conversion.refusal)));
        return;
    }
    QStringList lines;
    for (const std::string& line : Winapp2PluginText(conversion))
        lines << Text(line);
    // An edit of the buffer: undo brings the previous text back, and closing asks.
    mmoSignatur->SetLines(lines);
    // A new plug-in without a file: no file's lost lines to warn of, no run of it yet.
    FLoadedFile.clear();
    FLinesDroppedOnLoad = 0;
    ShowFileName(QString());
    ClearRunResults();
    QStringList notes;
    for (const std::string& note : conversion.notes)
        notes << Text(note);
    ShowStatus(notes.isEmpty() ? QStringLiteral("„%1“ importiert").arg(names[*chosen])
                               : QStringLiteral("„%1“ importiert, mit Hinweisen: %2")
                                     .arg(names[*chosen], notes.join(QStringLiteral("; "))));
}
