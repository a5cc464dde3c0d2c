#pragma once
// Live checking of the edit buffer. While the author types, the plug-in linter runs over the
// buffer once typing pauses; every line with a finding gets a marker in the margin, the faulty
// text a squiggle, the mouse resting on either shows the message, and the "Probleme" list under
// the buffer shows every finding and jumps to the one chosen.
#include "authoring/LintMessage.h"

#include <QObject>
#include <QTimer>
#include <utility>
#include <vector>

class TPluginMemo;
class TProblemList;
class TMagicCleaner;

class TLiveLint : public QObject {
    Q_OBJECT
public:
    // Pause in typing before the buffer is checked again.
    static constexpr int DebounceMilliseconds = 400;
    // The margin of the markers, and marker and indicator numbers (clear of the lexer's and
    // the folding's). An error's marker is drawn over a warning's on the same line.
    static constexpr int MarkerMargin = 1;
    static constexpr int MarkerWarning = 20;
    static constexpr int MarkerError = 21;
    static constexpr int IndicatorWarning = 20;
    static constexpr int IndicatorError = 21;

    // Variables are also resolved against the engine's machine and global variables; the
    // memo, the list and the engine must outlive this object.
    TLiveLint(TPluginMemo& memo, TProblemList& problems, TMagicCleaner& engine,
              QObject* parent = nullptr);

    // Checks the buffer now, typing that is still pending included.
    void LintNow();
    const authoring::LintMessages& Messages() const { return FMessages; }
    // The messages for a buffer position (Scintilla's), one a line; empty where there is none.
    QString MessagesAt(long position) const;
    // The messages of a buffer line (0-based), for the margin.
    QString MessagesOfLine(int line) const;
    // Moves the cursor to a finding's place (1-based line and column) and focuses the buffer.
    void JumpTo(int line, int column);

signals:
    void Linted();

private:
    void Lint();
    void Decorate();
    // The dwell of the mouse over the text or the margin.
    void ShowTip(int position, int x, int y);
    // A finding's stretch of the buffer in Scintilla positions.
    std::pair<long, long> Range(const authoring::LintMessage& message) const;

    TPluginMemo& FMemo;
    TProblemList& FProblems;
    TMagicCleaner& FEngine;
    QTimer FTimer;
    authoring::LintMessages FMessages;
    std::vector<std::pair<long, long>> FRanges; // FMessages' stretches, as last decorated
};
