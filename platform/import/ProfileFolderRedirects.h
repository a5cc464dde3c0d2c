#pragma once
// The user's folders that an imported profile places elsewhere than the machine's folder
// layout does: its "User Shell Folders" values (Documents on another drive, a Desktop in a
// synchronised folder), which real profiles often have.
#include "platform/machine/WindowsLayout.h"
#include "platform/registry/Registry.h"

#include <string>
#include <vector>

namespace platform {

struct FolderRedirect {
    std::string valueName;  // "Personal"
    std::string path;       // as the profile gives it, %USERPROFILE% and %SystemDrive% expanded
    std::string layoutPath; // where the machine's layout puts the folder
};

std::vector<FolderRedirect> FindFolderRedirects(Registry& registry, const std::string& userSid,
                                                const WindowsLayout& layout);

} // namespace platform
