#include "editor/ProgramIcon.h"

#include <QFileInfo>

QIcon ProgramIcon(const QString& folder) {
    const QString file = folder + QLatin1String(ProgramIconFileName);
    if (!QFileInfo::exists(file))
        return QIcon();
    const QIcon icon(file);
    // Drawn once here: without Qt's SVG icon engine the icon would stay empty on every title bar.
    return icon.pixmap(32, 32).isNull() ? QIcon() : icon;
}
