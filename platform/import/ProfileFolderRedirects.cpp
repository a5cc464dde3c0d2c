/*
 * Compares the folders a user's registry names under HKEY_USERS\SID and regpath::kUserShellFolders
 * with the folders the machine's layout gives, and returns one FolderRedirect for each listed
 * value that differs. Each value is decoded from UTF-16LE, stripped of its terminating nulls,
 * expanded for %USERPROFILE% and %SystemDrive%, and freed of trailing backslashes on both sides
 * before a comparison that ignores case. Results follow the order of kUserFolders; a user without
 * that key gets none.
 */
#include "platform/import/ProfileFolderRedirects.h"

#include "common/Text.h"
#include "common/Utf16.h"
#include "platform/machine/Csidl.h"
#include "platform/machine/RegistryPaths.h"

namespace platform {
namespace {

struct UserFolder {
    const char* valueName;
    int csidl;
};

// Each value name read, paired with the CSIDL whose layout folder it is measured against; this
// order is the order of the result.
constexpr UserFolder kUserFolders[] = {
    {"Desktop", CSIDL_DESKTOPDIRECTORY},
    {"Personal", CSIDL_PERSONAL},
    {"AppData", CSIDL_APPDATA},
    {"Local AppData", CSIDL_LOCAL_APPDATA},
    {"My Pictures", CSIDL_MYPICTURES},
    {"My Music", CSIDL_MYMUSIC},
    {"My Video", CSIDL_MYVIDEO},
    {"Favorites", CSIDL_FAVORITES},
    {"Cache", CSIDL_INTERNET_CACHE},
    {"Cookies", CSIDL_COOKIES},
    {"History", CSIDL_HISTORY},
    {"Recent", CSIDL_RECENT},
    {"SendTo", CSIDL_SENDTO},
    {"Start Menu", CSIDL_STARTMENU},
    {"Programs", CSIDL_PROGRAMS},
    {"Startup", CSIDL_STARTUP},
    {"Templates", CSIDL_TEMPLATES},
};

std::string WithoutTrailingBackslash(std::string path) {
    // The size limit keeps a drive root whole: "D:\Docs\\" becomes "D:\Docs", while "C:\" stays
    // "C:\".
    while (path.size() > 3 && path.back() == '\\')
        path.pop_back();
    return path;
}

} // namespace

std::vector<FolderRedirect> FindFolderRedirects(Registry& registry, const std::string& userSid,
                                                const WindowsLayout& layout) {
    std::vector<FolderRedirect> redirects;
    RegKey key;
    if (registry.openKey(HKEY_USERS, userSid + "\\" + regpath::kUserShellFolders, KEY_READ, key) !=
        0)
        return redirects;
    for (const UserFolder& folder : kUserFolders) {
        uint32_t type = 0;
        std::string data;
        if (key.queryValue(folder.valueName, type, data) != 0 ||
            (type != REG_SZ && type != REG_EXPAND_SZ))
            continue;
        std::string path = Utf16LeBytesToUtf8(data);
        while (!path.empty() && path.back() == '\0')
            path.pop_back();
        path = ReplaceAllIgnoreCase(path, "%USERPROFILE%", layout.userProfile);
        path = WithoutTrailingBackslash(ReplaceAllIgnoreCase(path, "%SystemDrive%", "C:"));
        const std::string layoutPath = WithoutTrailingBackslash(layout.folderPath(folder.csidl));
        // An empty path or a folder the layout lacks gives no redirect, and neither do paths that
        // differ only in case.
        if (!path.empty() && !layoutPath.empty() && !AnsiSameText(path, layoutPath))
            redirects.push_back(FolderRedirect{folder.valueName, path, layoutPath});
    }
    return redirects;
}

} // namespace platform
