#pragma once
// Live checking of the edit buffer. While the author types, the plug-in linter runs over the
// buffer once typing pauses; every line with a finding gets a marker in the margin, the faulty
// text a squiggle, the mouse resting on either shows the message, and the "Probleme" list under
// the buffer shows every finding and jumps to the one chosen.
//
// The check after a pause runs on a thread of its own, so a large buffer never holds up typing:
// it works on a copy of the text and of the engine's global variables, and its findings are
// shown only if the buffer has not changed since (otherwise the buffer is checked again). The
// machine is not shared with that thread: the one check that needs it (plug-in variables
// resolved on the machine) runs on the window's thread over the buffer's Var lines alone.
#include "authoring/LintMessage.h"
#include "common/StringList.h"

#include <QByteArray>
#include <QObject>
#include <QTimer>
#include <functional>
#include <string_view>
#include <thread>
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
    // Findings marked in one go after a check on the thread (a few milliseconds' work).
    static constexpr std::size_t DecorationStep = 1000;

    // Variables are also resolved against the engine's machine and global variables; the
    // memo, the list and the engine must outlive this object.
    TLiveLint(TPluginMemo& memo, TProblemList& problems, TMagicCleaner& engine,
              QObject* parent = nullptr);
    // Waits for a check still running on its thread.
    ~TLiveLint() override;

    // The check the thread runs: the linter with the global variables and no machine.
    using TBackgroundLint = std::function<authoring::LintMessages(std::string_view utf8Text,
                                                                  const TStringList& globalVars)>;
    TBackgroundLint BackgroundLint;

    // Checks the buffer now on the window's thread, typing that is still pending included.
    void LintNow();
    // Starts a check of the buffer as it is now on the check's thread (what a pause in typing
    // does); the findings show when it is done.
    void LintInBackground();
    bool BackgroundLintRunning() const { return FWorkerBusy; }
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
    // The thread's findings for the text of `generation`; `varLines` is the text with only its
    // section headers and Var lines (empty without Var lines).
    void BackgroundLintDone(quint64 generation, authoring::LintMessages messages,
                            QByteArray varLines);
    // The findings of the variables resolved on the machine, for a text.
    authoring::LintMessages MachineVarFindings(const QByteArray& utf8Text) const;
    // `decorateAtOnce`: the markers and squiggles of every finding before this returns;
    // otherwise DecorationStep findings at a time between other events of the window.
    void Show(authoring::LintMessages messages, bool decorateAtOnce);
    QByteArray BufferText() const;
    void Decorate(bool atOnce);
    void DecorateInSteps(quint64 round);
    void DecorateNext(std::size_t count);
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
    // Counts the buffer's changes; the findings shown are those of FShownGeneration.
    quint64 FGeneration = 0;
    quint64 FShownGeneration = ~quint64(0);
    quint64 FDecorationRound = 0;
    std::thread FWorker;
    bool FWorkerBusy = false;
};
