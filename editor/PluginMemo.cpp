/*
 * Wraps QsciScintilla as the plug-in edit buffer: UTF-8 text with LF line ends, line-level read
 * and insert helpers built on Scintilla messages, a trim of trailing blanks and control characters
 * as one undo step, dropped files turned into a FilesDropped signal, and a German context menu.
 * Drags carrying URLs are answered here on enter, move and drop; all others fall through to
 * QsciScintilla, so dragging selected text inside the buffer still works.
 */
#include "editor/PluginMemo.h"

#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMenu>
#include <QMimeData>
#include <QRegularExpression>
#include <QUrl>

TPluginMemo::TPluginMemo(QWidget* parent) : QsciScintilla(parent) {
    // Scintilla positions then count UTF-8 bytes, which InsertUtf8At and the byte walks rely on;
    // Return inserts LF.
    setUtf8(true);
    setEolMode(EolUnix);
}

QStringList TPluginMemo::Lines() const {
    // All three line ends split, so text loaded with CR LF or lone CR reads as the same lines; an
    // empty buffer gives one empty line.
    static const QRegularExpression lineEnd(QStringLiteral("\r\n|\r|\n"));
    return text().split(lineEnd);
}

void TPluginMemo::SetLines(const QStringList& lines) {
    setText(lines.join(QLatin1Char('\n')));
}

// SCI_INSERTTEXT takes bytes, so callers pass UTF-8; a caret after the position moves along with
// its text.
void TPluginMemo::InsertUtf8At(long position, const QByteArray& utf8) {
    SendScintilla(SCI_INSERTTEXT, static_cast<unsigned long>(position), utf8.constData());
}

void TPluginMemo::AppendLines(const QStringList& lines) {
    if (lines.isEmpty())
        return;
    const long end = SendScintilla(SCI_GETLENGTH);
    // The LF goes first so the lines start after the last one: appending ["a","b"] to "x" gives
    // "x\na\nb".
    InsertUtf8At(end, (QLatin1Char('\n') + lines.join(QLatin1Char('\n'))).toUtf8());
}

void TPluginMemo::InsertLinesBefore(int line, const QStringList& lines) {
    if (lines.isEmpty())
        return;
    const long start = SendScintilla(SCI_POSITIONFROMLINE, static_cast<unsigned long>(line));
    InsertUtf8At(start, (lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
}

bool TPluginMemo::TrimTrailingBlanks() {
    bool changed = false;
    // One undo action wraps every removal, so a single undo restores all lines.
    SendScintilla(SCI_BEGINUNDOACTION);
    for (int line = 0; line < lines(); ++line) {
        const long start = SendScintilla(SCI_POSITIONFROMLINE, static_cast<unsigned long>(line));
        const long end = SendScintilla(SCI_GETLINEENDPOSITION, static_cast<unsigned long>(line));
        long kept = end;
        // Characters up to code 32 are single bytes in UTF-8, so a byte walk is exact.
        while (kept > start &&
               static_cast<unsigned char>(SendScintilla(SCI_GETCHARAT, kept - 1)) <= 32)
            --kept;
        if (kept == end)
            continue;
        // Replacing the target range kept..end with an empty string (length 0) deletes the
        // trailing bytes only.
        SendScintilla(SCI_SETTARGETSTART, static_cast<unsigned long>(kept));
        SendScintilla(SCI_SETTARGETEND, static_cast<unsigned long>(end));
        SendScintilla(SCI_REPLACETARGET, static_cast<unsigned long>(0), "");
        changed = true;
    }
    SendScintilla(SCI_ENDUNDOACTION);
    return changed;
}

QStringList TPluginMemo::DroppedFiles(const QMimeData* data) const {
    QStringList files;
    if (!data || !data->hasUrls())
        return files;
    for (const QUrl& url : data->urls())
        if (url.isLocalFile())
            files.append(url.toLocalFile());
    return files;
}

bool TPluginMemo::AcceptsDrag(const QMimeData* data) const {
    // Only the first file decides; without AcceptsDroppedFile any local file is accepted.
    const QStringList files = DroppedFiles(data);
    return !files.isEmpty() && (!AcceptsDroppedFile || AcceptsDroppedFile(files.first()));
}

// Any URL drag is answered here, even one without local files, which is then refused; true keeps
// QsciScintilla from handling it as text.
bool TPluginMemo::AnswerFileDrag(QDropEvent* event) const {
    if (!event->mimeData()->hasUrls())
        return false;
    if (AcceptsDrag(event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
    return true;
}

void TPluginMemo::dragEnterEvent(QDragEnterEvent* event) {
    if (!AnswerFileDrag(event))
        QsciScintilla::dragEnterEvent(event);
}

void TPluginMemo::dragMoveEvent(QDragMoveEvent* event) {
    if (!AnswerFileDrag(event))
        QsciScintilla::dragMoveEvent(event);
}

void TPluginMemo::dropEvent(QDropEvent* event) {
    // URL drops never reach QsciScintilla, so no name is inserted as text; the signal fires only
    // when a local file came along.
    if (event->mimeData()->hasUrls()) {
        const QStringList files = DroppedFiles(event->mimeData());
        event->acceptProposedAction();
        if (!files.isEmpty())
            emit FilesDropped(files);
        return;
    }
    QsciScintilla::dropEvent(event);
}

void TPluginMemo::contextMenuEvent(QContextMenuEvent* event) {
    // Built on each right click, so enabled states reflect the buffer then; read-only disables
    // every action that changes text.
    QMenu menu(this);
    const bool readOnly = isReadOnly();
    const bool selection = hasSelectedText();
    menu.addAction(QStringLiteral("Rückgängig machen"), this, &QsciScintilla::undo)
        ->setEnabled(!readOnly && isUndoAvailable());
    menu.addAction(QStringLiteral("Wiederholen"), this, &QsciScintilla::redo)
        ->setEnabled(!readOnly && isRedoAvailable());
    menu.addSeparator();
    menu.addAction(QStringLiteral("Kopieren"), this, &QsciScintilla::copy)->setEnabled(selection);
    menu.addAction(QStringLiteral("Ausschneiden"), this, &QsciScintilla::cut)
        ->setEnabled(!readOnly && selection);
    menu.addAction(QStringLiteral("Einfügen"), this, &QsciScintilla::paste)->setEnabled(!readOnly);
    menu.addAction(QStringLiteral("Löschen"), this, &QsciScintilla::removeSelectedText)
        ->setEnabled(!readOnly && selection);
    menu.addSeparator();
    menu.addAction(QStringLiteral("Alles auswählen"), this, [this] { selectAll(true); });
    menu.exec(event->globalPos());
}
