/*
 * Reads a syntax file into named groups of caption/value entries. The bytes are decoded as UTF-8
 * when valid, otherwise from the ANSI code page. Header lines open or reopen a group, matched
 * without regard to case, and the key lines after them join the current group.
 */
#include "editor/SyntaxCatalog.h"

#include "common/CodePage.h"
#include "common/Text.h"

#include <QFile>
#include <QHash>
#include <QRegularExpression>

namespace {

QString DecodeSyntaxFile(const QByteArray& bytes) {
    const std::string_view view(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    if (IsValidUtf8(view))
        return QString::fromUtf8(bytes);
    return QString::fromStdString(AnsiToUtf8(view));
}

} // namespace

TSyntaxInfo SplitSyntaxValue(const QString& value) {
    const qsizetype semicolon = value.indexOf(QLatin1Char(';'));
    // "abc;def" gives "abc" and ";def": the semicolon stays with the second part.
    if (semicolon < 0)
        return {QString(), value, QString()};
    return {QString(), value.left(semicolon), value.mid(semicolon)};
}

std::vector<TSyntaxGroup> ReadSyntaxFile(const QString& hostPath) {
    QFile file(hostPath);
    // A missing or unreadable file yields no groups rather than an error.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QString text = DecodeSyntaxFile(file.readAll());
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);

    std::vector<TSyntaxGroup> groups;
    QHash<QString, std::size_t> groupIndex; // lower-case name -> group
    TSyntaxGroup* group = nullptr;
    static const QRegularExpression lineEnd(QStringLiteral("\r\n|\r|\n"));
    for (const QString& raw : text.split(lineEnd)) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')))
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            const QString name = line.mid(1, line.size() - 2).trimmed();
            const QString key = name.toLower();
            if (!groupIndex.contains(key)) {
                // Indices are stored, not pointers, because push_back may move the groups. `group`
                // is taken again after each header.
                groupIndex.insert(key, groups.size());
                groups.push_back({name, {}});
            }
            group = &groups[groupIndex.value(key)];
            continue;
        }
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        // Key lines before any header, and lines with no "=" or with "=" first, are skipped.
        if (!group || equals <= 0)
            continue;
        const QString caption = line.left(equals).trimmed();
        QString value = line.mid(equals + 1).trimmed();
        // A repeated caption takes the value of its first entry in the group, but is still added
        // as an entry of its own.
        for (const TSyntaxEntry& earlier : group->entries)
            if (earlier.caption.compare(caption, Qt::CaseInsensitive) == 0) {
                value = earlier.value;
                break;
            }
        group->entries.push_back({caption, value});
    }
    return groups;
}
