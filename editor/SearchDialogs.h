#pragma once
// The find and find/replace dialogs of the edit buffer. Both are modeless, start out searching
// downwards, and report a failed search through NotFound ("Text nicht gefunden"). Options:
// case sensitivity, whole words, regular expressions, direction; find/replace adds replace and
// replace-all. Searching does not wrap around the end of the buffer.
#include <QDialog>
#include <functional>

class QCheckBox;
class QLabel;
class QFormLayout;
class QVBoxLayout;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QsciScintilla;

inline const char* const TextNotFoundMessage = "Text nicht gefunden";

class TFindDialog : public QDialog {
    Q_OBJECT
public:
    TFindDialog(QsciScintilla* memo, QWidget* parent = nullptr);

    // Called with "Text nicht gefunden" when a search finds nothing.
    std::function<void(const QString& message)> NotFound;

    // Shows the dialog: a selection of one line in the buffer becomes the search text, and the
    // dialog stands clear of it.
    void Open();
    // Searches from the cursor in the chosen direction and selects the match; the dialog moves
    // off the match when it covers it.
    bool FindNext();
    // The buffer's selection on the screen (global coordinates); empty without one.
    QRect SelectionOnScreen() const;

    QLineEdit* edtFindText = nullptr;
    QCheckBox* cbMatchCase = nullptr;
    QCheckBox* cbWholeWord = nullptr;
    QCheckBox* cbRegularExpression = nullptr;
    QRadioButton* rbUp = nullptr;
    QRadioButton* rbDown = nullptr;
    QPushButton* btnFindNext = nullptr;

protected:
    TFindDialog(QsciScintilla* memo, bool withReplace, QWidget* parent);
    bool Search(bool forward, bool fromStart);
    void ReportNotFound();
    // Moves the dialog above or below the selection when it covers it.
    void StandClearOfSelection();

    QsciScintilla* FMemo;
    QFormLayout* FFields = nullptr;  // the text rows
    QVBoxLayout* FButtons = nullptr; // the command buttons on the right
    // The selection was made by our last search (so "Ersetzen" may replace it).
    bool FHasMatch = false;
};

class TFindReplaceDialog : public TFindDialog {
    Q_OBJECT
public:
    TFindReplaceDialog(QsciScintilla* memo, QWidget* parent = nullptr);

    // Replaces the current match and goes on to the next one.
    void ReplaceNext();
    // Replaces every match from the start of the buffer; answers how many.
    int ReplaceAll();

    QLineEdit* edtReplaceText = nullptr;
    QPushButton* btnReplace = nullptr;
    QPushButton* btnReplaceAll = nullptr;
    QLabel* lblReplaced = nullptr; // how many places "Alle ersetzen" replaced
};
