#include "editor/AppStyleSettings.h"

#include "common/Exceptions.h"
#include "editor/AppStyleRegistry.h"
#include "pluginfile/ENCBIGINI.h"
#include "system/PRDirectories.h"

std::string HostSettingsPath(platform::Machine& machine) {
    std::string folder = GetAppDataFolder(machine);
    if (folder.empty() || folder.back() != '\\')
        folder += '\\';
    return folder + "QZTralvine8\\Tralvine.ini";
}

QString ReadWantedStyleName(platform::Machine& machine) {
    const std::string defaultName = BuiltInStyleName.toStdString();
    const std::string path = HostSettingsPath(machine);
    if (!machine.files().fileExists(path))
        return BuiltInStyleName;
    // The file is the machine's: its Windows path is resolved through the machine's drives.
    const std::optional<std::string> hostPath =
        machine.files().resolve(path, platform::Access::Read);
    if (!hostPath)
        return BuiltInStyleName;
    try {
        TEncBigIniFile settings;
        settings.SetFlagDropWhiteSpace(true); // "Style = X" reads as an INI file reads it
        settings.SetFileName(*hostPath);
        return QString::fromStdString(settings.ReadString("Settings", "Style", defaultName));
    } catch (const ETralvineException&) {
        // A settings file that cannot be read counts as none: the start goes on in the default.
        return BuiltInStyleName;
    }
}
