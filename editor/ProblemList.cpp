/*
 * Shows linter findings in a list view backed by TProblemModel, which holds the findings and
 * builds a row's text, colour, tooltip and place only when the view asks through data().
 * TProblemList owns the caption, model and view. ShowMessages recolours, resets the model and
 * recounts the caption. Colours come from ReadableOn against the list's Base colour and are redone
 * when the list's palette or style changes. Clicking or activating a row emits ProblemChosen with
 * its line and column.
 */
#include "editor/ProblemList.h"

#include "editor/ReadableColour.h"

#include <QEvent>
#include <QLabel>
#include <QListView>
#include <QVBoxLayout>

namespace {

const QColor ErrorText(190, 20, 20);
const QColor WarningText(150, 95, 0);

QString CaptionText(int errors, int warnings) {
    if (errors == 0 && warnings == 0)
        return QStringLiteral("Probleme: keine");
    // With 2 errors and 1 warning this reads "Probleme: 2 Fehler, 1 Warnung"; 3 warnings give
    // "Warnungen".
    return QStringLiteral("Probleme: %1 Fehler, %2 %3")
        .arg(errors)
        .arg(warnings)
        .arg(warnings == 1 ? QStringLiteral("Warnung") : QStringLiteral("Warnungen"));
}

} // namespace

void TProblemModel::SetMessages(authoring::LintMessages messages) {
    // A full reset instead of row insertions: the view drops all rows at once and asks again only
    // for the visible ones.
    beginResetModel();
    FMessages = std::move(messages);
    endResetModel();
}

void TProblemModel::SetColours(const QColor& error, const QColor& warning) {
    FError = error;
    FWarning = warning;
    // Only the foreground of the present rows changes. With no rows, index(rowCount() - 1) would
    // be invalid, so nothing is signalled.
    if (!FMessages.empty())
        emit dataChanged(index(0), index(rowCount() - 1), {Qt::ForegroundRole});
}

int TProblemModel::rowCount(const QModelIndex& parent) const {
    // A flat list: any valid parent has no children.
    return parent.isValid() ? 0 : static_cast<int>(FMessages.size());
}

QVariant TProblemModel::data(const QModelIndex& index, int role) const {
    // Rows past the end answer an empty QVariant instead of indexing past FMessages.
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const authoring::LintMessage& m = FMessages[static_cast<std::size_t>(index.row())];
    switch (role) {
    case Qt::DisplayRole:
        return TProblemList::EntryText(m);
    case Qt::ForegroundRole:
        return m.severity == authoring::Severity::Error ? FError : FWarning;
    case Qt::ToolTipRole:
        // The tooltip shows the finding's id in brackets.
        return QString::fromStdString("[" + m.id + "]");
    case LineRole:
        return m.line;
    case ColumnRole:
        return m.column;
    default:
        return {};
    }
}

TProblemList::TProblemList(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("pnlProbleme"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 2, 0, 0);
    column->setSpacing(1);
    FCaption = new QLabel(CaptionText(0, 0), this);
    FCaption->setObjectName(QStringLiteral("lblProbleme"));
    QFont bold = FCaption->font();
    bold.setBold(true);
    FCaption->setFont(bold);
    FModel = new TProblemModel(this);
    FList = new QListView(this);
    FList->setObjectName(QStringLiteral("lstProbleme"));
    FList->setUniformItemSizes(true);
    FList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FList->setModel(FModel);
    column->addWidget(FCaption);
    column->addWidget(FList, 1);
    connect(FList, &QListView::clicked, this, &TProblemList::Choose);
    connect(FList, &QListView::activated, this, &TProblemList::Choose);
    // Filtering the list's own events lets Recolour follow palette or style changes applied to the
    // list.
    FList->installEventFilter(this);
    Recolour();
}

bool TProblemList::eventFilter(QObject* watched, QEvent* event) {
    if (watched == FList &&
        (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange))
        Recolour();
    // Events are only observed; the base filter decides whether to consume them.
    return QWidget::eventFilter(watched, event);
}

void TProblemList::Recolour() {
    // A style sheet gives the list its colours when it is polished.
    FList->ensurePolished();
    const QColor background = FList->palette().color(QPalette::Base);
    FModel->SetColours(ReadableOn(ErrorText, background), ReadableOn(WarningText, background));
}

QString TProblemList::EntryText(const authoring::LintMessage& message) {
    const QString kind = message.severity == authoring::Severity::Error ? QStringLiteral("Fehler")
                                                                        : QStringLiteral("Warnung");
    QString where = QStringLiteral("Zeile %1, Spalte %2").arg(message.line).arg(message.column);
    if (!message.section.empty())
        where += QStringLiteral(" [%1]").arg(QString::fromStdString(message.section));
    if (!message.key.empty())
        where += QStringLiteral(" %1").arg(QString::fromStdString(message.key));
    return QStringLiteral("%1: %2: %3").arg(where, kind, QString::fromStdString(message.message));
}

void TProblemList::ShowMessages(const authoring::LintMessages& messages) {
    int errors = 0;
    for (const authoring::LintMessage& m : messages)
        errors += m.severity == authoring::Severity::Error;
    // Recoloured first: the list's style may have changed since the last findings.
    Recolour();
    FModel->SetMessages(messages);
    // Every finding that is not an error counts as a warning, so the two counts add up to the
    // number of findings.
    FCaption->setText(CaptionText(errors, static_cast<int>(messages.size()) - errors));
}

void TProblemList::Choose(const QModelIndex& index) {
    if (index.isValid())
        emit ProblemChosen(index.data(TProblemModel::LineRole).toInt(),
                           index.data(TProblemModel::ColumnRole).toInt());
}
