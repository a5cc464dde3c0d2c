#include "editor/MemoAssist.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QListWidget>
#include <QSizeGrip>
#include <QToolTip>
#include <Qsci/qsciscintilla.h>

namespace {

bool IsCompletionChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '%';
}

bool EndsHintToken(char c) {
    return c == ' ' || c == '\t' || c == '|' || c == '=' || c == ';' || c == '"' || c == '\r' ||
           c == '\n' || c == '\0';
}

bool IsStartChar(int ch) {
    return ch == '(' || ch == '.';
}

// Keys that move the selection of an open list.
bool MovesInList(int key) {
    return key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_PageUp ||
           key == Qt::Key_PageDown;
}

bool TakesListEntry(int key) {
    return key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Tab;
}

} // namespace

TMemoAssist::TMemoAssist(QsciScintilla& memo, TCompletionList completionList,
                         THintForToken hintForToken)
    : QObject(&memo), FMemo(memo), FCompletionList(std::move(completionList)),
      FHintForToken(std::move(hintForToken)) {
    // The list shows the entries in the order the window gives them; typing selects without
    // regard to case.
    FMemo.SendScintilla(QsciScintilla::SCI_AUTOCSETORDER, 2L /* SC_ORDER_CUSTOM */);
    FMemo.SendScintilla(QsciScintilla::SCI_AUTOCSETIGNORECASE, 1L);
    FMemo.SendScintilla(QsciScintilla::SCI_AUTOCSETMAXHEIGHT, 12L);
    FMemo.SendScintilla(QsciScintilla::SCI_SETMOUSEDWELLTIME, DwellMilliseconds);
    connect(&FMemo, &QsciScintilla::SCN_CHARADDED, this, &TMemoAssist::CharAdded);
    // Queued: the checker answers the same dwell with its own tooltip (or hides it), and the
    // hint, with the checker's text under it, must come last.
    connect(
        &FMemo, &QsciScintilla::SCN_DWELLSTART, this,
        [this](int position, int x, int y) { ShowHint(position, x, y); }, Qt::QueuedConnection);
    connect(&FMemo, &QsciScintilla::SCN_DWELLEND, this,
            [](int, int, int) { QToolTip::hideText(); });
    FMemo.installEventFilter(this);
}

QString TMemoAssist::TokenBeforeCaret() const {
    const long caret = FMemo.SendScintilla(QsciScintilla::SCI_GETCURRENTPOS);
    long start = caret;
    while (start > 0 && IsCompletionChar(static_cast<char>(
                            FMemo.SendScintilla(QsciScintilla::SCI_GETCHARAT, start - 1))))
        --start;
    QByteArray bytes(caret - start + 1, '\0');
    FMemo.SendScintilla(QsciScintilla::SCI_GETTEXTRANGE, start, caret, bytes.data());
    bytes.resize(caret - start);
    return QString::fromUtf8(bytes);
}

QString TMemoAssist::TokenAt(long position) const {
    const long length = FMemo.SendScintilla(QsciScintilla::SCI_GETLENGTH);
    if (position < 0 || position >= length)
        return {};
    auto charAt = [this](long at) {
        return static_cast<char>(FMemo.SendScintilla(QsciScintilla::SCI_GETCHARAT, at));
    };
    if (EndsHintToken(charAt(position)))
        return {};
    long start = position;
    while (start > 0 && !EndsHintToken(charAt(start - 1)))
        --start;
    long end = position;
    while (end < length && !EndsHintToken(charAt(end)))
        ++end;
    QByteArray bytes(end - start + 1, '\0');
    FMemo.SendScintilla(QsciScintilla::SCI_GETTEXTRANGE, start, end, bytes.data());
    bytes.resize(end - start);
    return QString::fromUtf8(bytes);
}

bool TMemoAssist::CaretOnScreen() const {
    // The editor places its list by the screen under the caret and fails without one (a
    // hidden memo, or a caret scrolled off every screen).
    if (!FMemo.isVisible())
        return false;
    const long caret = FMemo.SendScintilla(QsciScintilla::SCI_GETCURRENTPOS);
    const QPoint at(
        static_cast<int>(FMemo.SendScintilla(QsciScintilla::SCI_POINTXFROMPOSITION, 0UL, caret)),
        static_cast<int>(FMemo.SendScintilla(QsciScintilla::SCI_POINTYFROMPOSITION, 0UL, caret)));
    return QGuiApplication::screenAt(FMemo.viewport()->mapToGlobal(at)) != nullptr;
}

bool TMemoAssist::ShowCompletion(bool asked) {
    if (!CaretOnScreen())
        return false;
    const QString token = TokenBeforeCaret();
    QStringList list;
    if (FCompletionList)
        FCompletionList(token, list);
    // A token typed out in full needs no list; one that matches nothing has none. (Asked for,
    // an entry equal to the token still shows, with its longer relatives.)
    if (list.isEmpty() ||
        (!asked && !token.isEmpty() && list.contains(token, Qt::CaseInsensitive))) {
        FMemo.SendScintilla(QsciScintilla::SCI_AUTOCCANCEL);
        return false;
    }
    FAsked = asked;
    FMoved = false;
    // The entries hold no blanks, so a blank separates them.
    const QByteArray entries = list.join(QLatin1Char(' ')).toUtf8();
    FMemo.SendScintilla(QsciScintilla::SCI_AUTOCSHOW,
                        static_cast<unsigned long>(token.toUtf8().size()), entries.constData());
    DressList();
    return true;
}

QListWidget* TMemoAssist::CompletionListWidget() const {
    if (FMemo.SendScintilla(QsciScintilla::SCI_AUTOCACTIVE) == 0)
        return nullptr;
    for (QListWidget* list : FMemo.findChildren<QListWidget*>())
        if (list->isVisible())
            return list;
    return nullptr;
}

void TMemoAssist::DressList() {
    QListWidget* list = CompletionListWidget();
    if (!list)
        return;
    list->setFont(QFont(QStringLiteral("Tahoma"), 8));
    if (!list->findChild<QSizeGrip*>()) {
        auto* grip = new QSizeGrip(list);
        grip->installEventFilter(this);
        list->installEventFilter(this);
        grip->show();
    }
    if (FListSize.isValid())
        list->resize(FListSize);
    PlaceGrip(*list);
}

void TMemoAssist::PlaceGrip(QWidget& list) {
    if (auto* grip = list.findChild<QSizeGrip*>())
        grip->move(list.width() - grip->width(), list.height() - grip->height());
}

QString TMemoAssist::ShowHint(long position, int x, int y) {
    const QString token = TokenAt(position);
    if (token.isEmpty() || !FHintForToken)
        return {};
    QString hint;
    bool show = true;
    FHintForToken(x, y, token, hint, show);
    if (!show || hint.isEmpty())
        return {};
    QString text = hint;
    if (const QString other = OtherTip ? OtherTip(position) : QString(); !other.isEmpty())
        text += QLatin1Char('\n') + other;
    QToolTip::showText(FMemo.viewport()->mapToGlobal(QPoint(x, y)), text, FMemo.viewport());
    return hint;
}

void TMemoAssist::CharAdded(int ch) {
    // Plain typing never opens the list: a key typed out in full and ended with Return would
    // otherwise be replaced by the list's lower-case keyword.
    const bool active = FMemo.SendScintilla(QsciScintilla::SCI_AUTOCACTIVE) != 0;
    if (IsStartChar(ch))
        ShowCompletion();
    else if (active && IsCompletionChar(static_cast<char>(ch)))
        ShowCompletion(FAsked); // narrowing keeps the way the list was opened
}

bool TMemoAssist::eventFilter(QObject* watched, QEvent* event) {
    // The user let go of the list's grip: that size is kept for the next lists.
    if (auto* grip = qobject_cast<QSizeGrip*>(watched);
        grip && event->type() == QEvent::MouseButtonRelease) {
        if (QWidget* list = grip->parentWidget())
            FListSize = list->size();
        return false;
    }
    if (auto* list = qobject_cast<QListWidget*>(watched); list && event->type() == QEvent::Resize)
        PlaceGrip(*list);
    if (watched == &FMemo && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Space && key->modifiers() == Qt::ControlModifier) {
            ShowCompletion(true);
            return true;
        }
        if (FMemo.SendScintilla(QsciScintilla::SCI_AUTOCACTIVE) != 0) {
            if (MovesInList(key->key()))
                FMoved = true;
            // A list the author neither asked for nor moved in closes, and the key goes on to
            // the text (Return ends the line, Tab inserts itself).
            else if (TakesListEntry(key->key()) && !FAsked && !FMoved)
                FMemo.SendScintilla(QsciScintilla::SCI_AUTOCCANCEL);
        }
    }
    return QObject::eventFilter(watched, event);
}
