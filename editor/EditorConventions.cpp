// What an author expects of a Qt editor around the window's own behaviour: shortcuts shown in
// the buttons' tooltips, F3 for the next match, and a line-number margin as wide as the numbers.
#include "editor/PluginMemo.h"
#include "editor/SearchDialogs.h"
#include "editor/UDeEncryptSignatur.h"

#include <QAction>
#include <QLineEdit>
#include <QPushButton>

namespace {

// "Strg+Umschalt+S": the key as a German keyboard names it, whatever translation is loaded.
QString GermanKeyName(const QKeySequence& keys) {
    QString text = keys.toString(QKeySequence::PortableText);
    text.replace(QStringLiteral("Ctrl+"), QStringLiteral("Strg+"));
    text.replace(QStringLiteral("Shift+"), QStringLiteral("Umschalt+"));
    return text;
}

} // namespace

QAction* TfmPluginEditor::AddShortcut(const QString& name, const QKeySequence& keys,
                                      QPushButton* button, void (TfmPluginEditor::*handler)()) {
    auto* action = new QAction(this);
    action->setObjectName(name);
    action->setShortcut(keys);
    action->setShortcutContext(Qt::WindowShortcut);
    addAction(action);
    connect(action, &QAction::triggered, this, handler);
    if (button) {
        const QString hint = button->toolTip();
        const QString key = QStringLiteral("(%1)").arg(GermanKeyName(keys));
        button->setToolTip(hint.isEmpty() ? key : hint + QLatin1Char(' ') + key);
    }
    return action;
}

void TfmPluginEditor::BuildShortcuts() {
    AddShortcut(QStringLiteral("acLaden"), QKeySequence(Qt::CTRL | Qt::Key_O), Button2,
                &TfmPluginEditor::Button2Click);
    AddShortcut(QStringLiteral("acSpeichern"), QKeySequence(Qt::CTRL | Qt::Key_S), btnSpeichern,
                &TfmPluginEditor::btnSpeichernClick);
    AddShortcut(QStringLiteral("acSpeichernUnter"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S),
                btnSpeichernUnter, &TfmPluginEditor::btnSpeichernUnterClick);
    AddShortcut(QStringLiteral("acSuchen"), QKeySequence(Qt::CTRL | Qt::Key_F), Button5,
                &TfmPluginEditor::Button5Click);
    AddShortcut(QStringLiteral("acErsetzen"), QKeySequence(Qt::CTRL | Qt::Key_H), btnReplace,
                &TfmPluginEditor::btnReplaceClick);
    AddShortcut(QStringLiteral("acWinapp2Import"), QKeySequence(Qt::CTRL | Qt::Key_I),
                btnWinapp2Import, &TfmPluginEditor::ImportWinapp2Entry);
    AddShortcut(QStringLiteral("acWeitersuchen"), QKeySequence(Qt::Key_F3), nullptr,
                &TfmPluginEditor::FindNextMatch);
    AddShortcut(QStringLiteral("acAusfuehren"), QKeySequence(Qt::Key_F5), SpeedButton1,
                &TfmPluginEditor::SpeedButton1Click);
    connect(mmoSignatur, &QsciScintilla::linesChanged, this,
            &TfmPluginEditor::UpdateLineNumberMargin);
}

void TfmPluginEditor::FindNextMatch() {
    // The dialog searched last, or the find dialog when nothing was searched yet.
    for (TFindDialog* dialog : {static_cast<TFindDialog*>(FindReplace), Find})
        if (dialog->isVisible() && !dialog->edtFindText->text().isEmpty()) {
            dialog->FindNext();
            return;
        }
    for (TFindDialog* dialog : {Find, static_cast<TFindDialog*>(FindReplace)})
        if (!dialog->edtFindText->text().isEmpty()) {
            dialog->FindNext();
            return;
        }
    Button5Click();
}

void TfmPluginEditor::UpdateLineNumberMargin() {
    // Five digits' room at least, one more for every further digit of the line count.
    const int digits = QString::number(mmoSignatur->lines()).size();
    mmoSignatur->setMarginWidth(0, QString(std::max(5, digits + 1), QLatin1Char('0')));
}
