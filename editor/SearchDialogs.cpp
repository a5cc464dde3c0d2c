/*
 * Builds the find dialogs' widgets in code and drives searches through the QScintilla buffer they
 * are given. Search calls findFirst with the dialog's options and no wrapping, and FHasMatch
 * records whether the selection is its match. Editing the search text clears that flag, so the
 * next replace searches first. On Open and after each successful find, the dialog moves above or
 * below the selected match when its frame overlaps it. The replace dialog calls the base
 * constructor with withReplace true and adds its rows and buttons through FFields and FButtons,
 * which the base constructor sets.
 */
#include "editor/SearchDialogs.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QVBoxLayout>
#include <Qsci/qsciscintilla.h>
#include <algorithm>

// The public constructor makes the plain find dialog. The protected one also serves the replace
// dialog, which needs a different title.
TFindDialog::TFindDialog(QsciScintilla* memo, QWidget* parent) : TFindDialog(memo, false, parent) {}

TFindDialog::TFindDialog(QsciScintilla* memo, bool withReplace, QWidget* parent)
    : QDialog(parent), FMemo(memo) {
    setWindowTitle(withReplace ? QStringLiteral("Suchen und Ersetzen") : QStringLiteral("Suchen"));
    setModal(false);

    auto* fields = new QFormLayout;
    FFields = fields;
    edtFindText = new QLineEdit(this);
    fields->addRow(QStringLiteral("Suchen &nach:"), edtFindText);

    cbMatchCase = new QCheckBox(QStringLiteral("&Groß-/Kleinschreibung beachten"), this);
    cbWholeWord = new QCheckBox(QStringLiteral("Nur ganze &Wörter"), this);
    cbRegularExpression = new QCheckBox(QStringLiteral("&Regulärer Ausdruck"), this);
    auto* options = new QVBoxLayout;
    options->addWidget(cbMatchCase);
    options->addWidget(cbWholeWord);
    options->addWidget(cbRegularExpression);

    auto* direction = new QGroupBox(QStringLiteral("Richtung"), this);
    rbUp = new QRadioButton(QStringLiteral("&Aufwärts"), direction);
    rbDown = new QRadioButton(QStringLiteral("A&bwärts"), direction);
    rbDown->setChecked(true);
    auto* directionLayout = new QVBoxLayout(direction);
    directionLayout->addWidget(rbUp);
    directionLayout->addWidget(rbDown);

    auto* optionRow = new QHBoxLayout;
    optionRow->addLayout(options);
    optionRow->addWidget(direction);

    auto* buttons = new QVBoxLayout;
    FButtons = buttons;
    btnFindNext = new QPushButton(QStringLiteral("&Weitersuchen"), this);
    // The default button, so Enter in the text field runs FindNext.
    btnFindNext->setDefault(true);
    buttons->addWidget(btnFindNext);
    // A lambda, so the clicked flag is dropped and FindNext's result ignored.
    connect(btnFindNext, &QPushButton::clicked, this, [this] { FindNext(); });

    auto* left = new QVBoxLayout;
    left->addLayout(fields);
    left->addLayout(optionRow);
    auto* main = new QHBoxLayout(this);
    main->addLayout(left, 1);
    main->addLayout(buttons);

    // Editing the search text or options starts a new search.
    connect(edtFindText, &QLineEdit::textChanged, this, [this] { FHasMatch = false; });

    auto* cancel = new QPushButton(QStringLiteral("Abbrechen"), this);
    connect(cancel, &QPushButton::clicked, this, &QDialog::close);
    buttons->addWidget(cancel);
    // The stretch keeps the buttons packed at the top. The replace dialog inserts its two buttons
    // at positions 1 and 2, between "Weitersuchen" and "Abbrechen".
    buttons->addStretch();
}

void TFindDialog::Open() {
    const QString selected = FMemo->selectedText();
    // Only a selection without line breaks becomes the search text; otherwise the previous text
    // stays.
    if (!selected.isEmpty() && !selected.contains(QLatin1Char('\n')) &&
        !selected.contains(QLatin1Char('\r')))
        edtFindText->setText(selected);
    edtFindText->selectAll();
    show();
    // Runs after show(): StandClearOfSelection does nothing while the dialog is hidden, and it
    // needs the frame geometry of the shown window.
    StandClearOfSelection();
    raise();
    activateWindow();
    edtFindText->setFocus();
}

QRect TFindDialog::SelectionOnScreen() const {
    if (!FMemo->hasSelectedText())
        return {};
    const long from = FMemo->SendScintilla(QsciScintilla::SCI_GETSELECTIONSTART);
    const long to = FMemo->SendScintilla(QsciScintilla::SCI_GETSELECTIONEND);
    auto point = [this](long position) {
        return QPoint(static_cast<int>(FMemo->SendScintilla(QsciScintilla::SCI_POINTXFROMPOSITION,
                                                            0UL, position)),
                      static_cast<int>(FMemo->SendScintilla(QsciScintilla::SCI_POINTYFROMPOSITION,
                                                            0UL, position)));
    };
    const int lineHeight = static_cast<int>(
        FMemo->SendScintilla(QsciScintilla::SCI_TEXTHEIGHT, static_cast<unsigned long>(0)));
    const QPoint start = point(from);
    QPoint end = point(to);
    // A match across lines: its first line to the buffer's right edge.
    if (end.y() != start.y())
        end = QPoint(FMemo->viewport()->width(), start.y());
    // For start (40,100), end (90,100) and line height 16, the rectangle spans from x 40 to 90 and
    // y 100 to 115, so 51 by 16. It is at least 2 pixels wide, even when the end does not lie
    // right of the start.
    const QRect local(start, QPoint(std::max(end.x(), start.x() + 1), start.y() + lineHeight - 1));
    // Global coordinates, so it can be compared with the dialog's frameGeometry.
    return QRect(FMemo->viewport()->mapToGlobal(local.topLeft()), local.size());
}

void TFindDialog::StandClearOfSelection() {
    const QRect match = SelectionOnScreen();
    if (match.isEmpty() || !isVisible())
        return;
    const QRect frame = frameGeometry();
    if (!frame.intersects(match))
        return;
    const QScreen* screen = FMemo->screen();
    // Without a screen the available area stays empty, and the dialog always goes below the match.
    const QRect available = screen ? screen->availableGeometry() : QRect();
    const int margin = 8;
    // Below the match when it fits on the screen, else above it.
    QPoint to(frame.x(), match.bottom() + margin);
    // With the match bottom at 500, margin 8 and a frame 200 high, the top goes to 508. If 708
    // passes the available bottom, the top becomes match.top() - 208 instead.
    if (!available.isEmpty() && to.y() + frame.height() > available.bottom())
        to.setY(match.top() - margin - frame.height());
    // move() places the widget, whose position differs from the frame's top-left by the title bar
    // and border. Adding that offset puts the frame itself at `to`.
    move(to + (pos() - frame.topLeft()));
}

bool TFindDialog::Search(bool forward, bool fromStart) {
    const QString text = edtFindText->text();
    if (text.isEmpty())
        return false;
    int line = -1;
    int index = -1;
    // Line and index of -1 make findFirst start at the cursor; 0,0 starts at the buffer's first
    // character.
    if (fromStart) {
        line = 0;
        index = 0;
    } else if (!forward && FMemo->hasSelectedText()) {
        // Searching upwards starts before the current match, not inside it.
        int lineTo = 0, indexTo = 0;
        // Only the selection's start is used, so an upward search begins before the current match.
        FMemo->getSelection(&line, &index, &lineTo, &indexTo);
    }
    // No wrapping: a search that passes the end or the start fails and reports not found.
    FHasMatch = FMemo->findFirst(text, cbRegularExpression->isChecked(), cbMatchCase->isChecked(),
                                 cbWholeWord->isChecked(), /*wrap*/ false, forward, line, index);
    return FHasMatch;
}

void TFindDialog::ReportNotFound() {
    if (NotFound)
        NotFound(QString::fromUtf8(TextNotFoundMessage));
}

bool TFindDialog::FindNext() {
    if (edtFindText->text().isEmpty())
        return false;
    const bool found = Search(rbDown->isChecked(), false);
    if (found)
        StandClearOfSelection();
    else
        ReportNotFound();
    return found;
}

TFindReplaceDialog::TFindReplaceDialog(QsciScintilla* memo, QWidget* parent)
    : TFindDialog(memo, true, parent) {
    edtReplaceText = new QLineEdit(this);
    FFields->addRow(QStringLiteral("Ersetzen &durch:"), edtReplaceText);
    btnReplace = new QPushButton(QStringLiteral("&Ersetzen"), this);
    btnReplaceAll = new QPushButton(QStringLiteral("A&lle ersetzen"), this);
    // Positions 1 and 2 put the replace buttons after "Weitersuchen" and before "Abbrechen" and
    // the stretch.
    FButtons->insertWidget(1, btnReplace);
    FButtons->insertWidget(2, btnReplaceAll);
    lblReplaced = new QLabel(this);
    lblReplaced->setObjectName(QStringLiteral("lblReplaced"));
    FFields->addRow(QString(), lblReplaced);
    // Field by field: the two texts, the options, then the commands.
    QWidget* order[] = {edtFindText, edtReplaceText, cbMatchCase, cbWholeWord, cbRegularExpression,
                        rbUp,        rbDown,         btnFindNext, btnReplace,  btnReplaceAll};
    // Each pair of neighbours chains the tab order, 10 widgets in 9 steps.
    for (std::size_t i = 0; i + 1 < std::size(order); ++i)
        setTabOrder(order[i], order[i + 1]);
    connect(btnReplace, &QPushButton::clicked, this, &TFindReplaceDialog::ReplaceNext);
    connect(btnReplaceAll, &QPushButton::clicked, this, [this] { ReplaceAll(); });
}

void TFindReplaceDialog::ReplaceNext() {
    if (edtFindText->text().isEmpty())
        return;
    // The selection is replaced only when it is this dialog's match; otherwise the first press
    // only searches.
    if (FHasMatch && FMemo->hasSelectedText()) {
        FMemo->replace(edtReplaceText->text());
        // findNext repeats the last findFirst search onwards from the cursor with the same
        // options.
        FHasMatch = FMemo->findNext();
        if (!FHasMatch)
            ReportNotFound();
        return;
    }
    FindNext();
}

int TFindReplaceDialog::ReplaceAll() {
    int count = 0;
    if (!edtFindText->text().isEmpty()) {
        // One undo action covers all replacements, so a single undo reverts them.
        FMemo->beginUndoAction();
        // Always downwards from the buffer's start, whatever direction is chosen.
        bool found = Search(true, true);
        while (found) {
            int lineFrom = 0, indexFrom = 0, lineTo = 0, indexTo = 0;
            FMemo->getSelection(&lineFrom, &indexFrom, &lineTo, &indexTo);
            // An empty match (possible with expressions) would never advance.
            if (lineFrom == lineTo && indexFrom == indexTo)
                break;
            FMemo->replace(edtReplaceText->text());
            ++count;
            found = FMemo->findNext();
        }
        FMemo->endUndoAction();
        // Cleared, so a later "Ersetzen" searches before it replaces.
        FHasMatch = false;
    }
    lblReplaced->setText(count == 1 ? QStringLiteral("1 Stelle ersetzt")
                                    : QStringLiteral("%1 Stellen ersetzt").arg(count));
    // No replacement, including an empty search text, shows "0 Stellen ersetzt" and reports not
    // found.
    if (count == 0)
        ReportNotFound();
    return count;
}
