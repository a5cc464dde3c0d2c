#pragma once
// The styles the editor can show, by name, and the one that is active. The built-in style
// "Windows10 Dark" is always registered; more come from the ".vsf" files of a folder. Names
// compare without regard to case; a name is registered once.
#include "editor/AppStyle.h"

#include <QString>
#include <QStringList>
#include <vector>

class QWidget;

inline const QString BuiltInStyleName = QStringLiteral("Windows10 Dark");

class AppStyleRegistry {
public:
    AppStyleRegistry(); // with the built-in style

    // Registers a style; false (nothing registered) when its name is registered already.
    bool registerStyle(AppStyle style);
    // Registers the valid style of every "*.vsf" file directly in `folder` (no subfolders), in
    // the order the file system lists them. A missing folder, invalid files and styles whose
    // name is registered already are passed over without a message. Answers how many styles
    // were registered.
    int registerFolder(const QString& folder);

    QStringList names() const; // in registration order, the built-in one first
    bool contains(const QString& name) const;
    const AppStyle* find(const QString& name) const;

    // Applies a style to the application (palette and style sheet over "Fusion"). False when
    // no style has that name or it cannot be applied; nothing is shown.
    bool trySetStyle(const QString& name);
    // As trySetStyle, but a failure shows an error box (parent may be null).
    bool setStyle(const QString& name, QWidget* parent = nullptr);
    // The name of the style applied last; empty before any.
    const QString& activeName() const { return active_; }

private:
    std::vector<AppStyle> styles_;
    QString active_;
};
