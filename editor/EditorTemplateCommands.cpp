// The skeleton, the Ctrl+M entry and the insertion lists of the side panel.
#include "editor/PluginMemo.h"
#include "editor/PluginTemplates.h"
#include "editor/UDeEncryptSignatur.h"
#include "engine/UMagicCleaner.h"
#include "system/QZBaseUtils.h"

#include <QComboBox>
#include <QDate>
#include <QLocale>
#include <exception>

namespace {

QStringList ToQt(const std::vector<std::string>& lines) {
    QStringList result;
    result.reserve(static_cast<qsizetype>(lines.size()));
    for (const std::string& line : lines)
        result.append(QString::fromStdString(line));
    return result;
}

std::string NewGuidOrEmpty() {
    try {
        return NewGUIDText();
    } catch (const std::exception&) {
        return {};
    }
}

void FillWithNames(QComboBox& combo, const TStringList& list, const QString& shownText) {
    combo.clear();
    for (int i = 0; i < list.Count(); ++i)
        combo.addItem(QString::fromStdString(list.Names(i)));
    combo.setPlaceholderText(shownText);
    combo.setCurrentIndex(-1);
}

} // namespace

void TfmPluginEditor::InitEditorLists() {
    FillWithNames(*cbDefinedPathes, FMagicCleaner->GlobalVars(), QStringLiteral("Pfadvariablen"));
    FillWithNames(*cbDefinedParents, FIDMap, QStringLiteral("vordefinierte Parents"));
}

void TfmPluginEditor::btnTemplateClick() {
    const QString today = QLocale::system().toString(QDate::currentDate(), QLocale::ShortFormat);
    mmoSignatur->AppendLines(ToQt(PluginSkeletonLines(NewGuidOrEmpty(), today.toStdString())));
}

void TfmPluginEditor::acMalwareTemplateExecute() {
    int line = 0;
    int index = 0;
    mmoSignatur->getCursorPosition(&line, &index);
    mmoSignatur->InsertLinesBefore(line, ToQt(MalwareEntryLines(FCurrent)));
    ++FCurrent;
    mmoSignatur->setCursorPosition(line + 1, 5);
    mmoSignatur->setFocus();
}
