#pragma once
// Where Windows refuses changes to a standard (not elevated) user: the Windows folder, the
// program folders, and the profile folders of other users (the shared Public profile excepted).
// Reading stays allowed everywhere.
#include "platform/files/WindowsPath.h"

#include <string>
#include <vector>

namespace platform {

struct SystemFolderLayout {
    char systemDrive = 'C';
    std::string windowsFolder = "Windows";
    std::vector<std::string> programFolders = {"Program Files", "Program Files (x86)"};
    std::string profilesFolder = "Users";
    std::string publicProfile = "Public";
};

// True when a standard user named `userName` may create, delete, change or move `path`.
bool StandardUserMayChange(const WindowsPath& path, const SystemFolderLayout& layout,
                           const std::string& userName);

} // namespace platform
