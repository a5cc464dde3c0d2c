#pragma once
// Completion and token hints on the edit buffer. The memo asks the window through two
// functions: the completion list for the token before the caret, and the hint for the token
// under a resting mouse. The list opens after a start character ("(" or ".") and on Ctrl+Space;
// typing on narrows it, and closes it once the token equals an entry or matches none. Return and
// Tab take the chosen entry only when the author asked for the list (Ctrl+Space) or moved in it;
// otherwise they close it and do what they do in the text, so a file name such as "foo.sys"
// typed out and ended with Return stays as typed. The list shows in Tahoma 8 pt and keeps the
// size the user gives it.
#include <QObject>
#include <QPoint>
#include <QSize>
#include <QString>
#include <QStringList>
#include <functional>

class QListWidget;
class QsciScintilla;

class TMemoAssist : public QObject {
    Q_OBJECT
public:
    using TCompletionList = std::function<void(const QString& token, QStringList& list)>;
    using THintForToken =
        std::function<void(int x, int y, const QString& value, QString& hint, bool& show)>;

    TMemoAssist(QsciScintilla& memo, TCompletionList completionList, THintForToken hintForToken);

    // Further text for the same resting place (the checker's messages there): shown under the
    // hint, so one tooltip holds both. The hint is shown after the other dwell handlers have
    // run, and only where there is one.
    std::function<QString(long position)> OtherTip;

    // The token the completion works on: the letters, digits, "_" and "%" before the caret.
    QString TokenBeforeCaret() const;
    // The token a hint is asked for: the text around a position up to a blank, "|", "=", ";",
    // a quote or a line end. Empty outside text.
    QString TokenAt(long position) const;
    // Opens the completion list for the token before the caret; answers whether it opened (an
    // empty list, a token equal to an entry, a hidden memo or a caret off every screen do not).
    // `asked`: the author asked for the list, so Return takes its entry at once.
    bool ShowCompletion(bool asked = false);
    // The hint for the token at a position (x, y: the mouse in the memo's viewport); shows it as
    // a tooltip (with OtherTip's text under it) and answers the hint (empty when none).
    QString ShowHint(long position, int x, int y);

    static constexpr int DwellMilliseconds = 600;

    // The open completion list (the editor's own list widget), or null.
    QListWidget* CompletionListWidget() const;
    // The size the user last gave the list with its grip; empty until then.
    QSize RememberedListSize() const { return FListSize; }

private:
    void CharAdded(int ch);
    bool CaretOnScreen() const;
    // Tahoma 8 pt, the size the user gave the list last, and a grip to change it.
    void DressList();
    static void PlaceGrip(QWidget& list);
    bool eventFilter(QObject* watched, QEvent* event) override;

    QsciScintilla& FMemo;
    TCompletionList FCompletionList;
    THintForToken FHintForToken;
    QSize FListSize;
    // The author asked for the open list (Ctrl+Space), or moved in it since it last changed:
    // Return and Tab take its entry.
    bool FAsked = false;
    bool FMoved = false;
};
