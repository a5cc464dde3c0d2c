// The skeleton and the Ctrl+M entry.
#include "editor/PluginMemo.h"
#include "editor/PluginTemplates.h"
#include "editor/UDeEncryptSignatur.h"

#include <QDate>

namespace {

QStringList ToQt(const std::vector<std::string>& lines) {
    QStringList result;
    result.reserve(static_cast<qsizetype>(lines.size()));
    for (const std::string& line : lines)
        result.append(QString::fromStdString(line));
    return result;
}

} // namespace

void TfmPluginEditor::btnTemplateClick() {
    // The German short date, as the skeleton's German texts around it (13.12.2026).
    const QString today = QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy"));
    // Appends the skeleton at the end of the buffer, regardless of where the cursor is.
    mmoSignatur->AppendLines(ToQt(PluginSkeletonLines(NewGuidTextOrEmpty(), today.toStdString())));
}

void TfmPluginEditor::acMalwareTemplateExecute() {
    int line = 0;
    int index = 0;
    mmoSignatur->getCursorPosition(&line, &index);
    // Inserts the entry above the cursor's line, then FCurrent is incremented so that each Ctrl+M
    // passes a new value.
    mmoSignatur->InsertLinesBefore(line, ToQt(MalwareEntryLines(FCurrent)));
    ++FCurrent;
    // The old cursor line is now shifted down by the inserted block; focus goes back to the buffer
    // because the command can come from the menu.
    mmoSignatur->setCursorPosition(line + 1, 5);
    mmoSignatur->setFocus();
}
