#pragma once
// The "Probleme" list under the edit buffer: one entry per finding of the linter, errors in
// red and warnings in amber (shades that stay readable on the list's background in every
// style), with a caption that counts them. Choosing an entry (click, double click or Enter)
// asks to jump to its place in the buffer.
//
// The entries are a model over the findings, whose texts are made only for the rows shown, so
// tens of thousands of findings replace the list at once.
#include "authoring/LintMessage.h"

#include <QAbstractListModel>
#include <QColor>
#include <QWidget>

class QLabel;
class QListView;

class TProblemModel : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;
    // The finding's line and column (1-based, as the linter gives them).
    static constexpr int LineRole = Qt::UserRole;
    static constexpr int ColumnRole = Qt::UserRole + 1;

    void SetMessages(authoring::LintMessages messages);
    void SetColours(const QColor& error, const QColor& warning);
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    authoring::LintMessages FMessages;
    QColor FError;
    QColor FWarning;
};

class TProblemList : public QWidget {
    Q_OBJECT
public:
    explicit TProblemList(QWidget* parent = nullptr);

    // Replaces the entries with these findings, in their order.
    void ShowMessages(const authoring::LintMessages& messages);

    QLabel* Caption() const { return FCaption; }
    QListView* List() const { return FList; }
    // The text of a finding's entry.
    static QString EntryText(const authoring::LintMessage& message);

signals:
    // A finding's place: 1-based line and column as the linter gives them.
    void ProblemChosen(int line, int column);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Choose(const QModelIndex& index);
    // Gives the entries the shades of their kinds for the list's present background.
    void Recolour();

    QLabel* FCaption = nullptr;
    QListView* FList = nullptr;
    TProblemModel* FModel = nullptr;
};
