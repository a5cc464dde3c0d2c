#pragma once
// A modal choice of one entry from a long list: a filter field above the list keeps the entries
// whose text holds what the user types (ignoring case); Return or a double click takes the
// selected entry.
#include <QDialog>
#include <QStringList>
#include <optional>

class QLineEdit;
class QListWidget;

class TFilteredEntryDialog : public QDialog {
public:
    TFilteredEntryDialog(QWidget* parent, const QString& title, const QStringList& entries);

    // The chosen entry's index in the list given, or nothing.
    std::optional<int> chosenIndex() const;

    QLineEdit* edtFilter = nullptr;
    QListWidget* lstEntries = nullptr;

private:
    void ApplyFilter(const QString& text);
};

// Runs the dialog; the chosen index, or nothing when the user cancelled.
std::optional<int> ChooseFilteredEntry(QWidget* parent, const QString& title,
                                       const QStringList& entries);
