#pragma once
// The program's icon, the scalable picture shipped beside the program (and in its desktop entry).
#include <QIcon>
#include <QString>

inline constexpr const char* ProgramIconFileName = "tralvine-plugin-editor.svg";

// The icon from `folder` (with its trailing "/"); a null icon when the file is missing or the
// system cannot draw scalable pictures.
QIcon ProgramIcon(const QString& folder);
