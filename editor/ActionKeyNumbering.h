#pragma once
// The numbered keys of a plug-in section (Action1=, AntiAction2=, Indicator1=, Protect3=,
// Var1=): an inserted line that begins with one takes the first number its section does not use
// yet, so an insertion never repeats a key of the section.
#include <QString>
#include <QStringList>

// `line` with its key renumbered for the section that holds buffer line `cursorLine`
// (0-based); unchanged when it does not begin with a numbered key or its number is free.
// Commented keys (";Action1=") do not count as used.
QString WithFreeKeyNumber(const QString& line, const QStringList& bufferLines, int cursorLine);
