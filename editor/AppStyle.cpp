/*
 * Parses the ".vsf" style text into an AppStyle. ParseAppStyle decodes the bytes as strict UTF-8,
 * then walks the lines while tracking the current section: [Style] lines may set the name,
 * [Palette] lines go through ApplyPaletteLine, and [StyleSheet] takes the rest of the file.
 * ApplyPaletteLine looks up role and group names in the two tables via LookUp. Any broken rule
 * rejects the whole file, and LoadAppStyleFile only bounds the read before handing the bytes on.
 */
#include "editor/AppStyle.h"

#include <QColor>
#include <QFile>
#include <QStringDecoder>
#include <array>
#include <utility>

namespace {

constexpr std::array<std::pair<const char*, QPalette::ColorRole>, 20> ColorRoles{{
    {"Window", QPalette::Window},
    {"WindowText", QPalette::WindowText},
    {"Base", QPalette::Base},
    {"AlternateBase", QPalette::AlternateBase},
    {"ToolTipBase", QPalette::ToolTipBase},
    {"ToolTipText", QPalette::ToolTipText},
    {"PlaceholderText", QPalette::PlaceholderText},
    {"Text", QPalette::Text},
    {"Button", QPalette::Button},
    {"ButtonText", QPalette::ButtonText},
    {"BrightText", QPalette::BrightText},
    {"Light", QPalette::Light},
    {"Midlight", QPalette::Midlight},
    {"Dark", QPalette::Dark},
    {"Mid", QPalette::Mid},
    {"Shadow", QPalette::Shadow},
    {"Highlight", QPalette::Highlight},
    {"HighlightedText", QPalette::HighlightedText},
    {"Link", QPalette::Link},
    {"LinkVisited", QPalette::LinkVisited},
}};

constexpr std::array<std::pair<const char*, QPalette::ColorGroup>, 3> ColorGroups{{
    {"Active", QPalette::Active},
    {"Inactive", QPalette::Inactive},
    {"Disabled", QPalette::Disabled},
}};

template <typename T, std::size_t N>
std::optional<T> LookUp(const std::array<std::pair<const char*, T>, N>& table,
                        const QString& name) {
    // Linear search with a comparison that ignores case, so "windowtext" finds WindowText.
    for (const auto& [text, value] : table)
        if (name.compare(QLatin1String(text), Qt::CaseInsensitive) == 0)
            return value;
    return std::nullopt;
}

// "Role" or "Group.Role" = colour, set in the palette; false when any part is unknown.
bool ApplyPaletteLine(const QString& key, const QString& value, QPalette& palette) {
    const QColor color = QColor::fromString(value);
    if (!color.isValid())
        return false;
    // Only the first dot splits the key: "Disabled.WindowText" gives group "Disabled" and role
    // "WindowText". Without a dot, the colour is set for every group.
    const qsizetype dot = key.indexOf(u'.');
    const auto role = LookUp(ColorRoles, dot < 0 ? key : key.mid(dot + 1));
    if (!role)
        return false;
    if (dot < 0) {
        palette.setColor(QPalette::All, *role, color);
        return true;
    }
    const auto group = LookUp(ColorGroups, key.left(dot));
    if (!group)
        return false;
    palette.setColor(*group, *role, color);
    return true;
}

enum class Section { None, Style, Palette };

} // namespace

std::optional<AppStyle> ParseAppStyle(const QByteArray& fileContent) {
    if (fileContent.size() > MaxStyleFileSize)
        return std::nullopt;
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder(fileContent);
    // A single invalid byte rejects the whole file.
    if (decoder.hasError())
        return std::nullopt;
    // A leading byte order mark would otherwise keep the first header from being recognised.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);

    AppStyle style;
    Section section = Section::None;
    const QStringList lines = text.split(u'\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QString line = lines[i];
        // Splitting at '\n' leaves the '\r' of CRLF lines, so it is chopped here before trimming.
        if (line.endsWith(u'\r'))
            line.chop(1);
        const QString trimmed = line.trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith(u';') || trimmed.startsWith(u'#'))
            continue;
        if (trimmed.startsWith(u'[') && trimmed.endsWith(u']')) {
            const QString name = trimmed.mid(1, trimmed.size() - 2).trimmed();
            if (name.compare(u"Style", Qt::CaseInsensitive) == 0) {
                section = Section::Style;
            } else if (name.compare(u"Palette", Qt::CaseInsensitive) == 0) {
                section = Section::Palette;
            } else if (name.compare(u"StyleSheet", Qt::CaseInsensitive) == 0) {
                QStringList sheet;
                // The sheet lines are kept untrimmed and unfiltered, so ';', '#' and '[' lines in
                // the CSS stay part of it. The loop ends after this header.
                for (qsizetype j = i + 1; j < lines.size(); ++j)
                    sheet << (lines[j].endsWith(u'\r') ? lines[j].chopped(1) : lines[j]);
                style.styleSheet = sheet.join(u'\n');
                break;
            } else {
                // An unknown header such as "[Colors]" rejects the file.
                return std::nullopt;
            }
            continue;
        }
        const qsizetype eq = trimmed.indexOf(u'=');
        if (section == Section::None || eq < 0)
            return std::nullopt;
        const QString key = trimmed.left(eq).trimmed();
        // The value is everything after the first '=', so "Name=A=B" names the style "A=B". When
        // Name is repeated, the last one wins.
        const QString value = trimmed.mid(eq + 1).trimmed();
        if (section == Section::Style) {
            if (key.compare(u"Name", Qt::CaseInsensitive) == 0)
                style.name = value;
        } else if (!ApplyPaletteLine(key, value, style.palette)) {
            return std::nullopt;
        }
    }
    // An empty name rejects the file, including a file without a [Style] section.
    if (style.name.isEmpty())
        return std::nullopt;
    return style;
}

std::optional<AppStyle> LoadAppStyleFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > MaxStyleFileSize)
        return std::nullopt;
    // Reading one byte past the limit lets ParseAppStyle reject a file that grew after the size
    // check.
    return ParseAppStyle(file.read(MaxStyleFileSize + 1));
}
