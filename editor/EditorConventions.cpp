// What an author expects of a Qt editor around the window's own behaviour: F3 for the next
// match, and a line-number margin as wide as the numbers.
#include "editor/PluginMemo.h"
#include "editor/SearchDialogs.h"
#include "editor/UDeEncryptSignatur.h"

#include <QLineEdit>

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
