#pragma once
// A UI style of the editor: a name, a palette and a Qt style sheet, applied over Qt's "Fusion"
// widget style. Styles come from ".vsf" files, small UTF-8 text files of this form:
//
//   ; comment lines start with ";" or "#" (outside the style sheet)
//   [Style]
//   Name=Windows10 Blue
//   [Palette]
//   Window=#1e2a38            a colour role for every colour group
//   Disabled.WindowText=#7a8694   one group only: Active, Inactive or Disabled
//   [StyleSheet]
//   QWidget { ... }           every line from here to the end of the file, verbatim
//
// [Style] with a non-empty Name is required; other keys of [Style] are passed over. A palette
// line must name a known colour role with a valid colour (a name "#rrggbb", "#aarrggbb" or an
// SVG colour name). A file that breaks a rule, is not UTF-8 or is larger than MaxStyleFileSize
// holds no valid style.
#include <QPalette>
#include <QString>
#include <optional>

struct AppStyle {
    QString name;
    QPalette palette;
    QString styleSheet;
};

inline constexpr qint64 MaxStyleFileSize = 1024 * 1024;

// The style described by a style file's text, or nothing when the text is no valid style.
std::optional<AppStyle> ParseAppStyle(const QByteArray& fileContent);
// The style in a file; nothing when it cannot be read or is no valid style.
std::optional<AppStyle> LoadAppStyleFile(const QString& path);
