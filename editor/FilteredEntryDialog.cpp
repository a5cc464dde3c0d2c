/*
 * Builds a dialog that filters a list of entries and returns the index of the one chosen. The
 * constructor fills the list and tags each item with its position in the input, then wires the
 * filter field to ApplyFilter. ApplyFilter hides items that do not match and keeps the current
 * item on a visible one. chosenIndex reads the tag back from the current item, and
 * ChooseFilteredEntry runs the dialog modally and returns that index only when the dialog is
 * accepted.
 */
#include "editor/FilteredEntryDialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The index in the list given, kept with each item so that filtering never loses it.
constexpr int IndexRole = Qt::UserRole;

} // namespace

TFilteredEntryDialog::TFilteredEntryDialog(QWidget* parent, const QString& title,
                                           const QStringList& entries)
    : QDialog(parent) {
    setWindowTitle(title);
    resize(460, 520);
    auto* column = new QVBoxLayout(this);
    auto* caption = new QLabel(QStringLiteral("&Filter:"), this);
    edtFilter = new QLineEdit(this);
    edtFilter->setObjectName(QStringLiteral("edtFilter"));
    edtFilter->setClearButtonEnabled(true);
    caption->setBuddy(edtFilter);
    lstEntries = new QListWidget(this);
    lstEntries->setObjectName(QStringLiteral("lstEntries"));
    lstEntries->setUniformItemSizes(true); // thousands of entries stay quick
    // Each item stores its input position under IndexRole, so chosenIndex returns the caller's
    // index whichever items the filter hides, and duplicate texts stay distinct.
    for (int i = 0; i < entries.size(); ++i) {
        auto* item = new QListWidgetItem(entries[i], lstEntries);
        item->setData(IndexRole, i);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Importieren"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Abbrechen"));
    column->addWidget(caption);
    column->addWidget(edtFilter);
    column->addWidget(lstEntries, 1);
    column->addWidget(buttons);

    connect(edtFilter, &QLineEdit::textChanged, this, &TFilteredEntryDialog::ApplyFilter);
    connect(lstEntries, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
    // Import is enabled only while a visible item is current; ApplyFilter moves the current item,
    // which fires this again.
    connect(lstEntries, &QListWidget::currentItemChanged, this,
            [buttons](QListWidgetItem* current) {
                buttons->button(QDialogButtonBox::Ok)->setEnabled(current && !current->isHidden());
            });
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Return in the filter field accepts only when a visible entry is current, so when nothing
    // matches the dialog stays open.
    connect(edtFilter, &QLineEdit::returnPressed, this, [this] {
        if (chosenIndex())
            accept();
    });
    // Runs the empty filter once, so every item shows and, if the list is not empty, the first
    // item becomes current and Import is enabled.
    ApplyFilter(QString());
}

void TFilteredEntryDialog::ApplyFilter(const QString& text) {
    QListWidgetItem* first = nullptr;
    for (int row = 0; row < lstEntries->count(); ++row) {
        QListWidgetItem* item = lstEntries->item(row);
        // Substring match that ignores case, and an empty text matches every item; e.g. "ab" keeps
        // "Abc" and "xAB" but hides "a-b".
        const bool shown = item->text().contains(text, Qt::CaseInsensitive);
        item->setHidden(!shown);
        if (shown && !first)
            first = item;
    }
    // The selection moves only when the current item was hidden or there was none, so a choice
    // that is still visible stays put; when nothing matches, no item is current.
    QListWidgetItem* current = lstEntries->currentItem();
    if (!current || current->isHidden())
        lstEntries->setCurrentItem(first);
    if (!first)
        lstEntries->setCurrentItem(nullptr);
}

std::optional<int> TFilteredEntryDialog::chosenIndex() const {
    const QListWidgetItem* current = lstEntries->currentItem();
    if (!current || current->isHidden())
        return std::nullopt;
    return current->data(IndexRole).toInt();
}

std::optional<int> ChooseFilteredEntry(QWidget* parent, const QString& title,
                                       const QStringList& entries) {
    TFilteredEntryDialog dialog(parent, title, entries);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.chosenIndex();
}
