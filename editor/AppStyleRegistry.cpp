#include "editor/AppStyleRegistry.h"

#include "editor/AppStyleBuiltIn.h"
#include "editor/ApplicationTitle.h"

#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QStyle>

AppStyleRegistry::AppStyleRegistry() {
    // The built-in text is part of the program; a fault in it is a programming error.
    std::optional<AppStyle> builtIn = ParseAppStyle(BuiltInStyleText());
    Q_ASSERT(builtIn && builtIn->name == BuiltInStyleName);
    if (builtIn)
        styles_.push_back(std::move(*builtIn));
}

bool AppStyleRegistry::registerStyle(AppStyle style) {
    if (contains(style.name))
        return false;
    styles_.push_back(std::move(style));
    return true;
}

int AppStyleRegistry::registerFolder(const QString& folder) {
    const QDir dir(folder);
    if (!dir.exists())
        return 0;
    int registered = 0;
    const QStringList files =
        dir.entryList({QStringLiteral("*.vsf")}, QDir::Files | QDir::Hidden, QDir::Unsorted);
    for (const QString& file : files) {
        std::optional<AppStyle> style = LoadAppStyleFile(dir.filePath(file));
        // A second file with a name already known is skipped, as an invalid one is: the first
        // registration of a name stays, and the start goes on.
        if (style && registerStyle(std::move(*style)))
            ++registered;
    }
    return registered;
}

QStringList AppStyleRegistry::names() const {
    QStringList result;
    for (const AppStyle& style : styles_)
        result << style.name;
    return result;
}

const AppStyle* AppStyleRegistry::find(const QString& name) const {
    for (const AppStyle& style : styles_)
        if (style.name.compare(name, Qt::CaseInsensitive) == 0)
            return &style;
    return nullptr;
}

bool AppStyleRegistry::contains(const QString& name) const {
    return find(name) != nullptr;
}

bool AppStyleRegistry::trySetStyle(const QString& name) {
    const AppStyle* style = find(name);
    if (style == nullptr || qApp == nullptr)
        return false;
    QStyle* widgetStyle = QApplication::setStyle(QStringLiteral("Fusion"));
    if (widgetStyle == nullptr)
        return false;
    // Roles the style leaves out come from Fusion's own palette, never from the style before.
    QApplication::setPalette(style->palette.resolve(widgetStyle->standardPalette()));
    qApp->setStyleSheet(style->styleSheet);
    active_ = style->name;
    return true;
}

bool AppStyleRegistry::setStyle(const QString& name, QWidget* parent) {
    if (trySetStyle(name))
        return true;
    QMessageBox::critical(parent, ApplicationTitle,
                          contains(name) ? QStringLiteral("Style '%1' cannot be applied.").arg(name)
                                         : QStringLiteral("Style '%1' not found.").arg(name));
    return false;
}
