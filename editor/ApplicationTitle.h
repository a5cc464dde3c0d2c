#pragma once
// The program's names as the user sees them, and the one way a window title joins its parts.
#include <QString>

// The application's title: message boxes carry it.
inline const QString ApplicationTitle = QStringLiteral("Tralvine Plugin Editor");
// The main window's caption, after the file and its modified mark.
inline const QString MainWindowCaption = QStringLiteral("Tralvine Plug-In Editor");

// "subject — Tralvine Plug-In Editor": every window title of the program has this form.
inline QString ProgramWindowTitle(const QString& subject) {
    return subject + QStringLiteral(" — ") + MainWindowCaption;
}
