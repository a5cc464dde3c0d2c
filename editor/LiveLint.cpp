#include "editor/LiveLint.h"

#include "authoring/PluginLinter.h"
#include "editor/PluginMemo.h"
#include "editor/ProblemList.h"
#include "engine/UMagicCleaner.h"

#include <QToolTip>
#include <algorithm>

namespace {

const QColor ErrorColour(220, 30, 30);
const QColor WarningColour(235, 160, 0);
// How long the mouse rests before its message shows.
constexpr int DwellMilliseconds = 500;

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

    FTimer.setSingleShot(true);
    FTimer.setInterval(DebounceMilliseconds);
    connect(&FTimer, &QTimer::timeout, this, &TLiveLint::Lint);
    connect(&FMemo, &QsciScintilla::textChanged, &FTimer, qOverload<>(&QTimer::start));
    FTimer.start();
}

void TLiveLint::LintNow() {
    FTimer.stop();
    Lint();
}

void TLiveLint::Lint() {
    const QByteArray text = FMemo.text().toUtf8();
    authoring::LintOptions options;
    options.machine = &FEngine.Machine();
    options.globalVars = &FEngine.GlobalVars();
    FMessages = authoring::LintPluginText(std::string_view(text.constData(), text.size()),
                                          std::string(), options);
    Decorate();
    FProblems.ShowMessages(FMessages);
    emit Linted();
}

void TLiveLint::Decorate() {
    FMemo.markerDeleteAll(MarkerError);
    FMemo.markerDeleteAll(MarkerWarning);
    const long length = FMemo.SendScintilla(QsciScintillaBase::SCI_GETLENGTH);
    for (const int indicator : {IndicatorWarning, IndicatorError}) {
        FMemo.SendScintilla(QsciScintillaBase::SCI_SETINDICATORCURRENT, indicator);
        FMemo.SendScintilla(QsciScintillaBase::SCI_INDICATORCLEARRANGE, 0UL, length);
    }
    FRanges.clear();
    FRanges.reserve(FMessages.size());
    for (const authoring::LintMessage& m : FMessages) {
        const bool error = m.severity == authoring::Severity::Error;
        FMemo.markerAdd(m.line - 1, error ? MarkerError : MarkerWarning);
        const auto [from, to] = Range(m);
        FRanges.emplace_back(from, to);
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
    const int line = std::clamp(message.line - 1, 0, std::max(FMemo.lines() - 1, 0));
    const long lineStart = FMemo.SendScintilla(Base::SCI_POSITIONFROMLINE, line);
    const long lineEnd = FMemo.SendScintilla(Base::SCI_GETLINEENDPOSITION, line);
    // Columns and lengths count characters; Scintilla's positions count bytes.
    auto advance = [&](long from, int characters) {
        if (characters <= 0)
            return from;
        const long to = FMemo.SendScintilla(Base::SCI_POSITIONRELATIVE,
                                            static_cast<unsigned long>(from), characters);
        return to <= 0 || to > lineEnd ? lineEnd : to;
    };
    long from = advance(lineStart, message.column - 1);
    long to = message.length > 0 ? advance(from, message.length) : lineEnd;
    // A finding at an empty stretch (a missing field) still gets a character to rest on.
    if (to == from) {
        if (to < lineEnd)
            to = FMemo.SendScintilla(Base::SCI_POSITIONAFTER, to);
        else if (from > lineStart)
            from = FMemo.SendScintilla(Base::SCI_POSITIONBEFORE, from);
    }
    return {from, to};
}

QString TLiveLint::MessagesAt(long position) const {
    QStringList lines;
    for (std::size_t i = 0; i < FMessages.size() && i < FRanges.size(); ++i)
        if (position >= FRanges[i].first && position < FRanges[i].second)
            lines << TipLine(FMessages[i]);
    return lines.join(QLatin1Char('\n'));
}

QString TLiveLint::MessagesOfLine(int line) const {
    QStringList lines;
    for (const authoring::LintMessage& m : FMessages)
        if (m.line - 1 == line)
            lines << TipLine(m);
    return lines.join(QLatin1Char('\n'));
}

void TLiveLint::ShowTip(int position, int x, int y) {
    // Positions of a pending check would point at text that has moved since.
    if (FTimer.isActive())
        LintNow();
    int margins = 0;
    for (int margin = 0; margin < 5; ++margin)
        margins += FMemo.marginWidth(margin);
    QString text;
    if (x < margins) {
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
    const long position = Range(place).first;
    FMemo.SendScintilla(QsciScintillaBase::SCI_GOTOPOS, static_cast<unsigned long>(position));
    FMemo.ensureCursorVisible();
    FMemo.setFocus();
}
