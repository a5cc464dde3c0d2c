/*
 * Registers the theme files before reading the wanted name, so that a style from a theme file can
 * be found when it is applied.
 */
#include "editor/AppStyleStartup.h"

#include "editor/AppStyleSettings.h"

#include <QCoreApplication>
#include <QDir>

QString DefaultThemesFolder() {
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("Themes"));
}

QString ApplyStartupStyle(AppStyleRegistry& styles, const QString& themesFolder,
                          platform::Machine& machine) {
    styles.registerFolder(themesFolder);
    const QString wanted = ReadWantedStyleName(machine);
    // trySetStyle shows nothing, so only a failing built-in style brings up an error box.
    if (styles.trySetStyle(wanted) || styles.setStyle(BuiltInStyleName))
        return styles.activeName();
    return QString();
}
