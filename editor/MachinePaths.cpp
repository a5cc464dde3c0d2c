/*
 * Converts between host file paths and the machine's Windows paths through its drive map.
 */
#include "editor/MachinePaths.h"

#include <filesystem>
#include <system_error>

std::optional<std::string> WindowsPathOfHostPath(platform::Machine& machine,
                                                 const QString& hostPath) {
    std::error_code error;
    const std::filesystem::path canonical =
        std::filesystem::weakly_canonical(std::filesystem::path(hostPath.toStdString()), error);
    if (error)
        return std::nullopt;
    const std::string path = canonical.string();
    const platform::DriveMap& drives = machine.files().drives();
    const std::optional<char> letter = drives.driveOf(path);
    if (!letter)
        return std::nullopt;
    // E.g. if the drive map places "/m/c/Tralvine/x.sig" on C with host root "/m/c", the rest
    // "/Tralvine/x.sig" becomes "C:\Tralvine\x.sig"; the root itself gives "C:\".
    std::string rest = path.substr(drives.hostRoot(*letter)->size());
    for (char& c : rest)
        if (c == '/')
            c = '\\';
    if (rest.empty() || rest.front() != '\\')
        rest.insert(rest.begin(), '\\');
    return std::string(1, *letter) + ":" + rest;
}

QString HostFolderOfWindowsPath(platform::Machine& machine, const std::string& windowsPath) {
    // An empty path, an unmapped path or one that is not an existing host folder falls back to C's
    // host root, and to an empty string when there is no C drive.
    if (!windowsPath.empty())
        if (const std::optional<std::string> host = machine.hostPath(windowsPath))
            if (std::filesystem::is_directory(*host))
                return QString::fromStdString(*host);
    if (const std::string* root = machine.files().drives().hostRoot('C'))
        return QString::fromStdString(*root);
    return {};
}
