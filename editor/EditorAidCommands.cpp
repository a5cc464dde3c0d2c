// The editing aids of the side panel and the buffer: the two insertion lists, the action tree,
// completion and token hints, the search for a path variable that matches a real folder, and
// the new GUID. Several of them go through the clipboard and replace what it held.
#include "editor/ActionKeyNumbering.h"
#include "editor/LiveLint.h"
#include "editor/MemoAssist.h"
#include "editor/PluginLexer.h"
#include "editor/PluginMemo.h"
#include "editor/PluginTemplates.h"
#include "editor/SyntaxCatalog.h"
#include "editor/UDeEncryptSignatur.h"
#include "engine/UMagicCleaner.h"
#include "platform/machine/Machine.h"

#include <QClipboard>
#include <QComboBox>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPushButton>
#include <QTreeWidget>

namespace {

// A second-level entry of the action tree with the record it inserts.
class TSyntaxTreeItem : public QTreeWidgetItem {
public:
    TSyntaxTreeItem(QTreeWidgetItem* group, const QString& caption, TSyntaxInfo info)
        : QTreeWidgetItem(group, {caption}), Info(std::move(info)) {}
    TSyntaxInfo Info;
};

void FillWithNames(QComboBox& combo, const TStringList& list, const QString& shownText) {
    combo.clear();
    for (int i = 0; i < list.Count(); ++i)
        combo.addItem(QString::fromStdString(list.Names(i)));
    combo.setPlaceholderText(shownText);
    combo.setCurrentIndex(-1);
}

void AppendStartingWith(const QStringList& items, const QString& token, QStringList& list) {
    for (const QString& item : items)
        if (item.startsWith(token, Qt::CaseInsensitive))
            list.append(item);
}

QStringList ComboItems(const QComboBox& combo) {
    QStringList items;
    for (int i = 0; i < combo.count(); ++i)
        items.append(combo.itemText(i));
    return items;
}

void SetClipboardText(const QString& text) {
    QGuiApplication::clipboard()->setText(text);
}

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

} // namespace

void TfmPluginEditor::ConnectEditingAids() {
    AttachPluginLexer(*mmoSignatur);
    FMemoAssist = new TMemoAssist(
        *mmoSignatur,
        [this](const QString& token, QStringList& list) {
            mmoSignaturGetAutoCompletionList(token, list);
        },
        [this](int x, int y, const QString& value, QString& hint, bool& show) {
            mmoSignaturHintForToken(x, y, value, hint, show);
        });
    FMemoAssist->OtherTip = [this](long position) {
        return LiveLint ? LiveLint->MessagesAt(position) : QString();
    };
    connect(cbDefinedPathes, &QComboBox::activated, this, &TfmPluginEditor::cbDefinedPathesSelect);
    connect(cbDefinedParents, &QComboBox::activated, this,
            &TfmPluginEditor::cbDefinedParentsSelect);
    connect(tvSyntax, &QTreeWidget::itemDoubleClicked, this, &TfmPluginEditor::tvSyntaxDblClick);
    connect(btnFindBestMatchingPath, &QPushButton::clicked, this,
            &TfmPluginEditor::btnFindBestMatchingPathClick);
    connect(btnGenerateGUID, &QPushButton::clicked, this, &TfmPluginEditor::btnGenerateGUIDClick);
}

void TfmPluginEditor::InitEditorLists() {
    FillWithNames(*cbDefinedPathes, FMagicCleaner->GlobalVars(), QStringLiteral("Pfadvariablen"));
    FillWithNames(*cbDefinedParents, FIDMap, QStringLiteral("vordefinierte Parents"));
    LoadSyntaxTree(Q(FApplicationPath) + QStringLiteral("syntax.txt"));
}

void TfmPluginEditor::LoadSyntaxTree(const QString& hostPath) {
    tvSyntax->clear();
    if (!QFileInfo(hostPath).isFile())
        return;
    // Each group goes above the ones before it: the tree shows the groups in reverse file
    // order, the entries of a group in file order.
    for (const TSyntaxGroup& group : ReadSyntaxFile(hostPath)) {
        auto* groupItem = new QTreeWidgetItem(QStringList{group.name});
        tvSyntax->insertTopLevelItem(0, groupItem);
        for (const TSyntaxEntry& entry : group.entries)
            new TSyntaxTreeItem(groupItem, entry.caption, SplitSyntaxValue(entry.value));
    }
}

void TfmPluginEditor::initautocomplete() {
    // The completion list is built on demand (mmoSignaturGetAutoCompletionList).
}

void TfmPluginEditor::mmoSignaturGetAutoCompletionList(const QString& token, QStringList& list) {
    AppendStartingWith(PluginKeywords(), token, list);
    AppendStartingWith(ComboItems(*cbDefinedPathes), token, list);
}

void TfmPluginEditor::mmoSignaturHintForToken(int, int, const QString& AValue, QString& AHint,
                                              bool&) {
    if (ComboItems(*cbDefinedPathes).contains(AValue, Qt::CaseInsensitive)) {
        AHint = Q(FMagicCleaner->ResolveGlobalVar(AValue.toStdString()));
        return;
    }
    const TStringList& vars = FMagicCleaner->GlobalVars();
    for (int i = 0; i < vars.Count(); ++i) {
        const QString name = Q(vars.Names(i));
        if (!name.isEmpty() && AValue.contains(name, Qt::CaseInsensitive)) {
            AHint = QString(AValue).replace(
                name, Q(FMagicCleaner->ResolveGlobalVar(name.toStdString())), Qt::CaseInsensitive);
            return;
        }
    }
    // A token written as a variable that the engine does not know shows the engine's
    // placeholder for it, so a misspelt name stands out.
    if (AValue.size() > 2 && AValue.startsWith(QLatin1Char('%')) &&
        AValue.endsWith(QLatin1Char('%')) && AValue.count(QLatin1Char('%')) == 2)
        AHint = Q(FMagicCleaner->ResolveGlobalVar(AValue.toStdString()));
}

void TfmPluginEditor::cbDefinedPathesSelect() {
    SetClipboardText(cbDefinedPathes->currentText());
    mmoSignatur->paste();
}

void TfmPluginEditor::cbDefinedParentsSelect() {
    SetClipboardText(Q(FIDMap.Values(cbDefinedParents->currentText().toStdString())));
    mmoSignatur->paste();
}

void TfmPluginEditor::tvSyntaxDblClick() {
    const auto* entry = dynamic_cast<const TSyntaxTreeItem*>(tvSyntax->currentItem());
    if (!entry)
        return; // a group: the tree expands or collapses it
    int line = 0;
    int index = 0;
    mmoSignatur->getCursorPosition(&line, &index);
    // "Action1=..." becomes the first action key the section does not have yet.
    const QString action = WithFreeKeyNumber(entry->Info.action, mmoSignatur->Lines(), line);
    const QByteArray text = (action + QLatin1Char('\n') + entry->Info.hint).toUtf8();
    mmoSignatur->setCursorPosition(line, index); // drops a selection; the text goes in beside it
    mmoSignatur->SendScintilla(QsciScintilla::SCI_ADDTEXT, static_cast<unsigned long>(text.size()),
                               text.constData());
    mmoSignatur->setFocus();
}

void TfmPluginEditor::btnFindBestMatchingPathClick() {
    if (!FDialogs.inputText)
        return;
    const std::optional<QString> entered = FDialogs.inputText(
        this, QStringLiteral("Pfad auf diesem System?"), QStringLiteral("Pfad"), QString());
    if (!entered)
        return;
    QString bestFolder;
    QString bestName;
    const TStringList& vars = FMagicCleaner->GlobalVars();
    for (int i = 0; i < vars.Count(); ++i) {
        const QString name = Q(vars.Names(i));
        QString folder = Q(FMagicCleaner->ResolveGlobalVar(name.toStdString()));
        if (folder.endsWith(QLatin1Char('\\')))
            folder.chop(1);
        // Equal lengths keep the earlier name.
        if (folder.size() > bestFolder.size() && entered->startsWith(folder, Qt::CaseInsensitive) &&
            FMachine.files().directoryExists(folder.toStdString())) {
            bestFolder = folder;
            bestName = name;
        }
    }
    if (bestFolder.isEmpty()) {
        if (FDialogs.warning)
            FDialogs.warning(
                this,
                QStringLiteral("Es wurde leider kein passender vordefinierter Pfad gefunden!"));
        return;
    }
    SetClipboardText(QString(*entered).replace(bestFolder, bestName, Qt::CaseInsensitive));
    if (FDialogs.information)
        FDialogs.information(
            this, QStringLiteral("Es wurde ein passender vordefinierter Pfad gefunden. Der "
                                 "entsprechend angepasste Pfad befindet sich in der "
                                 "Zwischenablage und kann mittels Strg + V an die gewünschte "
                                 "Stelle eingefügt werden."));
}

void TfmPluginEditor::btnGenerateGUIDClick() {
    SetClipboardText(Q(NewGuidTextOrEmpty()));
}
