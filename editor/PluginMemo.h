#pragma once
// The edit buffer: a Scintilla editor that takes dropped files instead of inserting their
// names, and offers its context menu in German. The text is held with LF line ends; files are
// written with CR LF.
#include <QStringList>
#include <Qsci/qsciscintilla.h>
#include <functional>

class TPluginMemo : public QsciScintilla {
    Q_OBJECT
public:
    explicit TPluginMemo(QWidget* parent = nullptr);

    // Whether a dragged file (host path) may be dropped; set by the window.
    std::function<bool(const QString& fileName)> AcceptsDroppedFile;

    // --- The buffer as lines (LF, CR LF and CR all end a line).
    QStringList Lines() const;
    void SetLines(const QStringList& lines);
    // Appends lines at the end without moving the cursor.
    void AppendLines(const QStringList& lines);
    // Inserts lines before buffer line `line` (0-based); the lines from there move down.
    void InsertLinesBefore(int line, const QStringList& lines);
    // Removes trailing characters up to code 32 from every line, in the buffer itself, as one
    // undo step. Answers whether anything changed.
    bool TrimTrailingBlanks();

signals:
    // Local files dropped on the memo, in the order the drop lists them.
    void FilesDropped(const QStringList& fileNames);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    QStringList DroppedFiles(const QMimeData* data) const;
    bool AcceptsDrag(const QMimeData* data) const;
    // Accepts or refuses a drag of files; false when the drag carries no files (the buffer's
    // own text drags then go their usual way).
    bool AnswerFileDrag(QDropEvent* event) const;
    void InsertUtf8At(long position, const QByteArray& utf8);
};
