/*
 * Runs the plug-in linter over the editor buffer and shows its findings as margin markers,
 * squiggles, tooltips and a problem list. Every text change bumps FGeneration and restarts a
 * single-shot debounce timer. Its timeout calls LintInBackground, which lints a copy on a worker
 * thread and posts the result back to BackgroundLintDone on the object's thread. Findings are kept
 * only if their generation is still current; they are then merged with the machine-variable check
 * run on the window's thread, and Show stores them, decorates the buffer and fills the problem
 * list. LintNow does the whole check synchronously.
 */
#include "editor/LiveLint.h"

#include "authoring/PluginLinter.h"
#include "editor/PluginMemo.h"
#include "editor/ProblemList.h"
#include "engine/UMagicCleaner.h"

#include <QRegularExpression>
#include <QToolTip>
#include <algorithm>

namespace {

const QColor ErrorColour(220, 30, 30);
const QColor WarningColour(235, 160, 0);
// How long the mouse rests before its message shows.
constexpr int DwellMilliseconds = 500;

const char* const MachineVarCheck = "var-machine-unresolved";

// The text with every line but section headers and Var lines emptied, so the lines keep their
// numbers; empty when it has no Var line.
QByteArray HeadersAndVarLines(const QByteArray& text) {
    // Matches "var", digits and "=" at a line's start, ignoring case and leading blanks, within
    // the first 16 bytes; e.g. "  Var3 = x" is kept, "[Main]" is kept as a header, and "Name=x"
    // becomes an empty line.
    static const QRegularExpression varKey(QStringLiteral("^\\s*var\\d+\\s*="),
                                           QRegularExpression::CaseInsensitiveOption);
    QByteArray kept;
    bool anyVar = false;
    for (const QByteArray& line : text.split('\n')) {
        const QByteArray trimmed = line.trimmed();
        const bool var = varKey.match(QString::fromUtf8(line.left(16))).hasMatch();
        anyVar = anyVar || var;
        if (var || trimmed.startsWith('['))
            kept += line;
        // Every line, kept or not, adds one newline, so a finding in the reduced text keeps the
        // line number it has in the buffer.
        kept += '\n';
    }
    // An empty result tells BackgroundLintDone to skip the machine check.
    return anyVar ? kept : QByteArray();
}

QString TipLine(const authoring::LintMessage& message) {
    return (message.severity == authoring::Severity::Error ? QStringLiteral("Fehler: ")
                                                           : QStringLiteral("Warnung: ")) +
           QString::fromStdString(message.message);
}

} // namespace

TLiveLint::TLiveLint(TPluginMemo& memo, TProblemList& problems, TMagicCleaner& engine,
                     QObject* parent)
    : QObject(parent), FMemo(memo), FProblems(problems), FEngine(engine) {
    FMemo.setMarginType(MarkerMargin, QsciScintilla::SymbolMargin);
    FMemo.setMarginWidth(MarkerMargin, 14);
    FMemo.setMarginMarkerMask(MarkerMargin, (1 << MarkerError) | (1 << MarkerWarning));
    FMemo.markerDefine(QsciScintilla::Circle, MarkerWarning);
    FMemo.setMarkerBackgroundColor(WarningColour, MarkerWarning);
    FMemo.setMarkerForegroundColor(WarningColour.darker(130), MarkerWarning);
    FMemo.markerDefine(QsciScintilla::Circle, MarkerError);
    FMemo.setMarkerBackgroundColor(ErrorColour, MarkerError);
    FMemo.setMarkerForegroundColor(ErrorColour.darker(130), MarkerError);
    FMemo.indicatorDefine(QsciScintilla::SquiggleIndicator, IndicatorWarning);
    FMemo.setIndicatorForegroundColor(WarningColour, IndicatorWarning);
    FMemo.indicatorDefine(QsciScintilla::SquiggleIndicator, IndicatorError);
    FMemo.setIndicatorForegroundColor(ErrorColour, IndicatorError);

    FMemo.SendScintilla(QsciScintillaBase::SCI_SETMOUSEDWELLTIME, DwellMilliseconds);
    connect(&FMemo, &QsciScintillaBase::SCN_DWELLSTART, this, &TLiveLint::ShowTip);
    connect(&FMemo, &QsciScintillaBase::SCN_DWELLEND, this, [] { QToolTip::hideText(); });
    connect(&FProblems, &TProblemList::ProblemChosen, this, &TLiveLint::JumpTo);

    // The default worker check passes no machine, so it only reads the copied global variables and
    // the text.
    BackgroundLint = [](std::string_view text, const TStringList& globalVars) {
        authoring::LintOptions options;
        options.globalVars = &globalVars;
        return authoring::LintPluginText(text, std::string(), options);
    };

    // Restarted on every change, so the check runs once typing has paused for DebounceMilliseconds
    // rather than on each keystroke.
    FTimer.setSingleShot(true);
    FTimer.setInterval(DebounceMilliseconds);
    connect(&FTimer, &QTimer::timeout, this, &TLiveLint::LintInBackground);
    connect(&FMemo, &QsciScintilla::textChanged, this, [this] {
        ++FGeneration;
        FTimer.start();
    });
    // FShownGeneration starts at all ones, which differs from generation 0, so the initial buffer
    // is checked too.
    FTimer.start();
}

TLiveLint::~TLiveLint() {
    if (FWorker.joinable())
        FWorker.join();
}

QByteArray TLiveLint::BufferText() const {
    // The buffer's own UTF-8 bytes, copied without a detour through QString.
    const long length = FMemo.SendScintilla(QsciScintillaBase::SCI_GETLENGTH);
    const auto* bytes = reinterpret_cast<const char*>(
        FMemo.SendScintilla(QsciScintillaBase::SCI_GETCHARACTERPOINTER));
    // SCI_GETCHARACTERPOINTER gives the buffer's bytes as one block; without it the text is read
    // through QString and encoded again.
    return bytes ? QByteArray(bytes, length) : FMemo.text().toUtf8();
}

void TLiveLint::LintNow() {
    // Drops the pending pause; any later background run returns at once, because Lint marks the
    // current generation as shown.
    FTimer.stop();
    Lint();
}

void TLiveLint::Lint() {
    const QByteArray text = BufferText();
    authoring::LintOptions options;
    options.machine = &FEngine.Machine();
    options.globalVars = &FEngine.GlobalVars();
    // Set before Show so that DecorateInSteps and ShowTip treat these findings as current.
    FShownGeneration = FGeneration;
    Show(authoring::LintPluginText(std::string_view(text.constData(), text.size()), std::string(),
                                   options),
         true);
}

void TLiveLint::LintInBackground() {
    // One check at a time: the one running looks at the generation when it is done.
    if (FWorkerBusy || FShownGeneration == FGeneration)
        return;
    // The previous worker stays joinable until BackgroundLintDone joins it; assigning a new thread
    // over a joinable std::thread would terminate the program.
    if (FWorker.joinable())
        FWorker.join();
    FWorkerBusy = true;
    // The thread gets its own copies of the text, the global variables, the lint function and
    // their generation, so typing or replacing BackgroundLint cannot reach it.
    FWorker = std::thread([this, text = BufferText(), vars = FEngine.GlobalVars(),
                           lint = BackgroundLint, generation = FGeneration]() mutable {
        authoring::LintMessages messages =
            lint(std::string_view(text.constData(), text.size()), vars);
        QByteArray varLines = HeadersAndVarLines(text);
        // Queued to this object, so BackgroundLintDone runs on the window's thread, where the memo
        // and the problem list are touched.
        QMetaObject::invokeMethod(
            this,
            [this, generation, messages = std::move(messages),
             varLines = std::move(varLines)]() mutable {
                BackgroundLintDone(generation, std::move(messages), std::move(varLines));
            },
            Qt::QueuedConnection);
    });
}

void TLiveLint::BackgroundLintDone(quint64 generation, authoring::LintMessages messages,
                                   QByteArray varLines) {
    // The worker returns right after posting, so this join waits at most for its exit.
    FWorker.join();
    FWorkerBusy = false;
    if (generation != FGeneration) {
        // The buffer changed meanwhile: these findings point at text that has moved. A pending
        // pause checks it again; otherwise that happens now.
        if (!FTimer.isActive())
            LintInBackground();
        return;
    }
    if (FShownGeneration == generation)
        return; // checked on the window's thread meanwhile
    // Only the Var lines are checked against the machine. The extra findings are merged in and the
    // list is re-sorted by line, then column; the sort is stable, so findings at the same place
    // keep the linter's order.
    if (!varLines.isEmpty()) {
        authoring::LintMessages machine = MachineVarFindings(varLines);
        messages.insert(messages.end(), machine.begin(), machine.end());
        std::stable_sort(messages.begin(), messages.end(),
                         [](const authoring::LintMessage& a, const authoring::LintMessage& b) {
                             return a.line != b.line ? a.line < b.line : a.column < b.column;
                         });
    }
    FShownGeneration = generation;
    Show(std::move(messages), false);
}

authoring::LintMessages TLiveLint::MachineVarFindings(const QByteArray& utf8Text) const {
    authoring::LintOptions options;
    options.machine = &FEngine.Machine();
    options.globalVars = &FEngine.GlobalVars();
    authoring::LintMessages found;
    // Runs the full linter with the machine over the reduced text but keeps only the
    // machine-variable findings, so none of the worker's findings are repeated.
    for (authoring::LintMessage& m : authoring::LintPluginText(
             std::string_view(utf8Text.constData(), utf8Text.size()), std::string(), options))
        if (m.id == MachineVarCheck)
            found.push_back(std::move(m));
    return found;
}

void TLiveLint::Show(authoring::LintMessages messages, bool decorateAtOnce) {
    FMessages = std::move(messages);
    Decorate(decorateAtOnce);
    FProblems.ShowMessages(FMessages);
    emit Linted();
}

void TLiveLint::Decorate(bool atOnce) {
    FMemo.markerDeleteAll(MarkerError);
    FMemo.markerDeleteAll(MarkerWarning);
    const long length = FMemo.SendScintilla(QsciScintillaBase::SCI_GETLENGTH);
    for (const int indicator : {IndicatorWarning, IndicatorError}) {
        FMemo.SendScintilla(QsciScintillaBase::SCI_SETINDICATORCURRENT, indicator);
        FMemo.SendScintilla(QsciScintillaBase::SCI_INDICATORCLEARRANGE, 0UL, length);
    }
    FRanges.clear();
    FRanges.reserve(FMessages.size());
    // A new round stops any stepped decoration of earlier findings at its next step.
    ++FDecorationRound;
    // FRanges also counts progress: each DecorateNext continues after the last range built.
    if (atOnce)
        DecorateNext(FMessages.size());
    else
        DecorateInSteps(FDecorationRound);
}

void TLiveLint::DecorateInSteps(quint64 round) {
    // A newer round, or a buffer changed since these findings, ends the steps.
    if (round != FDecorationRound || FShownGeneration != FGeneration)
        return;
    // E.g. 2,500 findings are marked in three steps (up to 1,000, 2,000, then 2,500), each queued
    // behind the window's other pending events.
    DecorateNext(DecorationStep);
    if (FRanges.size() < FMessages.size())
        QTimer::singleShot(0, this, [this, round] { DecorateInSteps(round); });
}

void TLiveLint::DecorateNext(std::size_t count) {
    const std::size_t end = std::min(FMessages.size(), FRanges.size() + count);
    for (std::size_t i = FRanges.size(); i < end; ++i) {
        const authoring::LintMessage& m = FMessages[i];
        const bool error = m.severity == authoring::Severity::Error;
        FMemo.markerAdd(m.line - 1, error ? MarkerError : MarkerWarning);
        const auto [from, to] = Range(m);
        FRanges.emplace_back(from, to);
        // The range is recorded even when empty, so FRanges stays index-aligned with FMessages;
        // only the squiggle is skipped.
        if (to <= from)
            continue;
        FMemo.SendScintilla(QsciScintillaBase::SCI_SETINDICATORCURRENT,
                            error ? IndicatorError : IndicatorWarning);
        FMemo.SendScintilla(QsciScintillaBase::SCI_INDICATORFILLRANGE,
                            static_cast<unsigned long>(from), to - from);
    }
}

std::pair<long, long> TLiveLint::Range(const authoring::LintMessage& message) const {
    using Base = QsciScintillaBase;
    // Line numbers are clamped to the buffer's lines, so a finding past the end still lands on the
    // last line.
    const int line = std::clamp(message.line - 1, 0, std::max(FMemo.lines() - 1, 0));
    const long lineStart = FMemo.SendScintilla(Base::SCI_POSITIONFROMLINE, line);
    const long lineEnd = FMemo.SendScintilla(Base::SCI_GETLINEENDPOSITION, line);
    // Columns and lengths count characters; Scintilla's positions count bytes.
    auto advance = [&](long from, int characters) {
        if (characters <= 0)
            return from;
        const long to = FMemo.SendScintilla(Base::SCI_POSITIONRELATIVE,
                                            static_cast<unsigned long>(from), characters);
        // A result of 0 or one beyond the line's end counts as running off the line and gives the
        // line end.
        return to <= 0 || to > lineEnd ? lineEnd : to;
    };
    long from = advance(lineStart, message.column - 1);
    // Without a length the range runs to the line's end; e.g. column 1 with no length on "abc"
    // covers all three characters.
    long to = message.length > 0 ? advance(from, message.length) : lineEnd;
    // A finding at an empty stretch (a missing field) still gets a character to rest on.
    if (to == from) {
        // Widens the range forward by one character where possible, otherwise backward at the
        // line's end; on an empty line the range stays empty and gets no squiggle.
        if (to < lineEnd)
            to = FMemo.SendScintilla(Base::SCI_POSITIONAFTER, to);
        else if (from > lineStart)
            from = FMemo.SendScintilla(Base::SCI_POSITIONBEFORE, from);
    }
    return {from, to};
}

QString TLiveLint::MessagesAt(long position) const {
    // Only decorated findings have ranges, so while steps are pending the later findings give no
    // tip; ranges exclude their end position.
    QStringList lines;
    for (std::size_t i = 0; i < FMessages.size() && i < FRanges.size(); ++i)
        if (position >= FRanges[i].first && position < FRanges[i].second)
            lines << TipLine(FMessages[i]);
    return lines.join(QLatin1Char('\n'));
}

QString TLiveLint::MessagesOfLine(int line) const {
    // Looks at every finding, decorated or not, because matching by line needs no range.
    QStringList lines;
    for (const authoring::LintMessage& m : FMessages)
        if (m.line - 1 == line)
            lines << TipLine(m);
    return lines.join(QLatin1Char('\n'));
}

void TLiveLint::ShowTip(int position, int x, int y) {
    // Positions of a pending check would point at text that has moved since.
    if (FShownGeneration != FGeneration)
        LintNow();
    // Sums the widths of margins 0 to 4; a point left of that total lies in the margin area.
    int margins = 0;
    for (int margin = 0; margin < 5; ++margin)
        margins += FMemo.marginWidth(margin);
    QString text;
    if (x < margins) {
        // A point in the margin has no text position, so the line is taken from the first text
        // column at the same height.
        const long nearest = FMemo.SendScintilla(QsciScintillaBase::SCI_POSITIONFROMPOINT,
                                                 static_cast<unsigned long>(margins), y);
        text = MessagesOfLine(static_cast<int>(FMemo.SendScintilla(
            QsciScintillaBase::SCI_LINEFROMPOSITION, static_cast<unsigned long>(nearest))));
    } else if (position >= 0) {
        text = MessagesAt(position);
    }
    if (text.isEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(FMemo.viewport()->mapToGlobal(QPoint(x, y)), text, FMemo.viewport());
}

void TLiveLint::JumpTo(int line, int column) {
    authoring::LintMessage place;
    place.line = line;
    place.column = column;
    place.length = 1;
    // A one-character finding at the chosen place, so the column is converted and clamped exactly
    // as for squiggles and the cursor lands on the finding's first character.
    const long position = Range(place).first;
    FMemo.SendScintilla(QsciScintillaBase::SCI_GOTOPOS, static_cast<unsigned long>(position));
    FMemo.ensureCursorVisible();
    FMemo.setFocus();
}
