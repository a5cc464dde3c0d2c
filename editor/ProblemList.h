#pragma once
// The "Probleme" list under the edit buffer: one entry per finding of the linter, errors in
// red and warnings in amber (shades that stay readable on the list's background in every
// style), with a caption that counts them. Choosing an entry (click, double
// click or Enter) asks to jump to its place in the buffer.
#include "authoring/LintMessage.h"

#include <QWidget>

class QLabel;
class QListWidget;
class QListWidgetItem;

class TProblemList : public QWidget {
    Q_OBJECT
public:
    explicit TProblemList(QWidget* parent = nullptr);

    // Replaces the entries with these findings, in their order.
    void ShowMessages(const authoring::LintMessages& messages);

    QLabel* Caption() const { return FCaption; }
    QListWidget* List() const { return FList; }
    // The text of a finding's entry.
    static QString EntryText(const authoring::LintMessage& message);

signals:
    // A finding's place: 1-based line and column as the linter gives them.
    void ProblemChosen(int line, int column);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Choose(QListWidgetItem* item);
    // Gives every entry the shade of its kind for the list's present background.
    void Recolour();

    QLabel* FCaption = nullptr;
    QListWidget* FList = nullptr;
};
