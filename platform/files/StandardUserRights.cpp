/*
 * Decides from the first one or two names of a path alone: paths on other drives and the system
 * drive's root are allowed, the Windows and program folders are refused, and under the profiles
 * folder only the user's own profile and Public are allowed.
 */
#include "platform/files/StandardUserRights.h"

#include "platform/files/NameFolding.h"

namespace platform {
namespace {

bool SameName(const std::string& a, const std::string& b) {
    return FoldFileName(a) == FoldFileName(b);
}

} // namespace

bool StandardUserMayChange(const WindowsPath& path, const SystemFolderLayout& layout,
                           const std::string& userName) {
    if (path.drive != layout.systemDrive || path.isRoot())
        return true;
    const std::string& top = path.components[0];
    if (SameName(top, layout.windowsFolder))
        return false;
    for (const auto& folder : layout.programFolders)
        if (SameName(top, folder))
            return false;
    if (SameName(top, layout.profilesFolder)) {
        // The profiles folder itself and every profile but the user's own and Public.
        if (path.components.size() == 1)
            return false;
        const std::string& profile = path.components[1];
        // An empty userName matches no profile, so then only Public stays changeable.
        return (!userName.empty() && SameName(profile, userName)) ||
               SameName(profile, layout.publicProfile);
    }
    return true;
}

} // namespace platform
