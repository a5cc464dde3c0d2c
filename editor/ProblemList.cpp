#include "editor/ProblemList.h"

#include "editor/ReadableColour.h"

#include <QEvent>
#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

namespace {

const QColor ErrorText(190, 20, 20);
const QColor WarningText(150, 95, 0);

constexpr int LineRole = Qt::UserRole;
constexpr int ColumnRole = Qt::UserRole + 1;
constexpr int ErrorRole = Qt::UserRole + 2;

QString CaptionText(int errors, int warnings) {
    if (errors == 0 && warnings == 0)
        return QStringLiteral("Probleme: keine");
    return QStringLiteral("Probleme: %1 Fehler, %2 %3")
        .arg(errors)
        .arg(warnings)
        .arg(warnings == 1 ? QStringLiteral("Warnung") : QStringLiteral("Warnungen"));
}

} // namespace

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
    FList = new QListWidget(this);
    FList->setObjectName(QStringLiteral("lstProbleme"));
    FList->setUniformItemSizes(true);
    column->addWidget(FCaption);
    column->addWidget(FList, 1);
    connect(FList, &QListWidget::itemClicked, this, &TProblemList::Choose);
    connect(FList, &QListWidget::itemActivated, this, &TProblemList::Choose);
    FList->installEventFilter(this);
}

bool TProblemList::eventFilter(QObject* watched, QEvent* event) {
    if (watched == FList &&
        (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange))
        Recolour();
    return QWidget::eventFilter(watched, event);
}

void TProblemList::Recolour() {
    // A style sheet gives the list its colours when it is polished.
    FList->ensurePolished();
    const QColor background = FList->palette().color(QPalette::Base);
    const QColor error = ReadableOn(ErrorText, background);
    const QColor warning = ReadableOn(WarningText, background);
    for (int i = 0; i < FList->count(); ++i) {
        QListWidgetItem* item = FList->item(i);
        item->setForeground(item->data(ErrorRole).toBool() ? error : warning);
    }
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
    FList->setUpdatesEnabled(false);
    FList->clear();
    int errors = 0;
    for (const authoring::LintMessage& m : messages) {
        const bool error = m.severity == authoring::Severity::Error;
        errors += error;
        auto* item = new QListWidgetItem(EntryText(m), FList);
        item->setData(ErrorRole, error);
        item->setData(LineRole, m.line);
        item->setData(ColumnRole, m.column);
        item->setToolTip(QString::fromStdString("[" + m.id + "]"));
    }
    Recolour();
    FList->setUpdatesEnabled(true);
    FCaption->setText(CaptionText(errors, static_cast<int>(messages.size()) - errors));
}

void TProblemList::Choose(QListWidgetItem* item) {
    if (item)
        emit ProblemChosen(item->data(LineRole).toInt(), item->data(ColumnRole).toInt());
}
