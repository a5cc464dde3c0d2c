/*
 * Renumbers a numbered plug-in key to the lowest number its section does not use. The section is
 * found by walking up from the cursor line to a line starting with '['. Keys with the same name,
 * compared without regard to case, are then collected down to the next header.
 */
#include "editor/ActionKeyNumbering.h"

#include <QRegularExpression>
#include <set>

namespace {

// The key's name (group 1) and number (group 2) at the start of a line.
const QRegularExpression
    NumberedKey(QStringLiteral("^\\s*(Action|AntiAction|Indicator|Protect|Var)(\\d+)\\s*="),
                QRegularExpression::CaseInsensitiveOption);

bool IsSectionHeader(const QString& line) {
    return line.trimmed().startsWith(QLatin1Char('['));
}

} // namespace

QString WithFreeKeyNumber(const QString& line, const QStringList& bufferLines, int cursorLine) {
    const QRegularExpressionMatch key = NumberedKey.match(line);
    if (!key.hasMatch())
        return line;
    const QString name = key.captured(1);
    // The section: from the header at or above the cursor to the next header.
    int first = std::min(cursorLine, static_cast<int>(bufferLines.size()) - 1);
    // first starts at the cursor, clamped to the last line. An empty buffer gives -1, so no line
    // is scanned and the number is 1.
    while (first > 0 && !IsSectionHeader(bufferLines[first]))
        --first;
    std::set<int> used;
    for (int i = std::max(first, 0); i < bufferLines.size(); ++i) {
        if (i > first && IsSectionHeader(bufferLines[i]))
            break;
        const QRegularExpressionMatch other = NumberedKey.match(bufferLines[i]);
        if (other.hasMatch() && other.captured(1).compare(name, Qt::CaseInsensitive) == 0)
            used.insert(other.captured(2).toInt());
    }
    // E.g. a section holding Action1 and Action3 turns an inserted "Action1=x" into "Action2=x".
    int number = 1;
    while (used.count(number))
        ++number;
    if (number == key.captured(2).toInt())
        return line;
    QString renumbered = line;
    renumbered.replace(key.capturedStart(2), key.capturedLength(2), QString::number(number));
    return renumbered;
}
