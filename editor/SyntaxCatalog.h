#pragma once
// "syntax.txt", the source of the action tree: an INI file whose sections are groups of actions
// and whose keys are the entries' captions; a key's value is the text to insert, the action
// text optionally followed by ";" and an explanation.
#include <QString>
#include <QStringList>
#include <vector>

// What a tree entry carries: the value split at its first ";" (the ";" goes with the hint).
struct TSyntaxInfo {
    QString name; // not filled
    QString action;
    QString hint;
};

TSyntaxInfo SplitSyntaxValue(const QString& value);

struct TSyntaxEntry {
    QString caption;
    QString value;
};

struct TSyntaxGroup {
    QString name;
    std::vector<TSyntaxEntry> entries;
};

// Reads a syntax file (UTF-8, or the ANSI code page when the bytes are not UTF-8), as an INI
// file is read: groups in file order, keys in file order; blanks around keys and values and
// lines starting with ";" are dropped; a key that occurs twice in a group keeps the value of
// its first occurrence for both entries. A section named twice is one group. Nothing for a
// missing file.
std::vector<TSyntaxGroup> ReadSyntaxFile(const QString& hostPath);
