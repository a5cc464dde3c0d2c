/*
 * Writes Explorer's folder locations for the current user and, on NT-family shells, for all users;
 * it also maps a folder number back to the value name that holds it. For each table entry,
 * DescribeShellFolder describes the folder for the machine's layout and shell version. Only
 * file-system folders are written, each twice: the expanded path into Shell Folders, and a form
 * rewritten with an environment variable into User Shell Folders. The layout decides the extras: a
 * Local Settings folder on 2000/XP layouts, and a downloads value plus a warning value on Vista
 * ones.
 */
#include "common/Text.h"
#include "platform/machine/Csidl.h"
#include "platform/machine/RegistryContent.h"
#include "platform/machine/RegistryPaths.h"
#include "platform/registry/RegistryTypes.h"

namespace platform {

namespace {

// Pairs a registry value name with the folder number whose path it holds.
struct ShellFolderValue {
    const char* name;
    int csidl;
};

constexpr ShellFolderValue kUserValues[] = {
    {"AppData", CSIDL_APPDATA},
    {"Cache", CSIDL_INTERNET_CACHE},
    {"CD Burning", CSIDL_CDBURN_AREA},
    {"Cookies", CSIDL_COOKIES},
    {"Desktop", CSIDL_DESKTOPDIRECTORY},
    {"Favorites", CSIDL_FAVORITES},
    {"Fonts", CSIDL_FONTS},
    {"History", CSIDL_HISTORY},
    {"Local AppData", CSIDL_LOCAL_APPDATA},
    {"My Music", CSIDL_MYMUSIC},
    {"My Pictures", CSIDL_MYPICTURES},
    {"My Video", CSIDL_MYVIDEO},
    {"NetHood", CSIDL_NETHOOD},
    {"Personal", CSIDL_PERSONAL},
    {"PrintHood", CSIDL_PRINTHOOD},
    {"Programs", CSIDL_PROGRAMS},
    {"Recent", CSIDL_RECENT},
    {"SendTo", CSIDL_SENDTO},
    {"Start Menu", CSIDL_STARTMENU},
    {"Startup", CSIDL_STARTUP},
    {"Templates", CSIDL_TEMPLATES},
    {"Administrative Tools", CSIDL_ADMINTOOLS},
};

constexpr ShellFolderValue kCommonValues[] = {
    {"Common AppData", CSIDL_COMMON_APPDATA},
    {"Common Desktop", CSIDL_COMMON_DESKTOPDIRECTORY},
    {"Common Documents", CSIDL_COMMON_DOCUMENTS},
    {"Common Programs", CSIDL_COMMON_PROGRAMS},
    {"Common Start Menu", CSIDL_COMMON_STARTMENU},
    {"Common Startup", CSIDL_COMMON_STARTUP},
    {"Common Templates", CSIDL_COMMON_TEMPLATES},
    {"Common Administrative Tools", CSIDL_COMMON_ADMINTOOLS},
    {"CommonMusic", CSIDL_COMMON_MUSIC},
    {"CommonPictures", CSIDL_COMMON_PICTURES},
    {"CommonVideo", CSIDL_COMMON_VIDEO},
    {"OEM Links", CSIDL_COMMON_OEM_LINKS},
};

// Value name for the downloads folder, written only for the Vista layout.
constexpr const char* kDownloadsValue = "{374DE290-123F-4565-9164-39C4925E467B}";

// The unexpanded form Windows keeps in "User Shell Folders": the folder written with the
// variable that holds its base.
std::string Unexpanded(const std::string& path, const std::string& base, const char* variable) {
    // The boundary check stops partial names from matching. With base C:\Users\me,
    // C:\Users\me\Music becomes %USERPROFILE%\Music, but C:\Users\mea is returned unchanged. An
    // empty base never matches.
    if (!base.empty() && StartsTextAscii(base, path) &&
        (path.size() == base.size() || path[base.size()] == '\\'))
        return std::string(variable) + path.substr(base.size());
    return path;
}

struct FolderKeys {
    RegKey shell;
    RegKey userShell;
};

void WriteFolder(RegistryWriter& w, const FolderKeys& keys, const char* name,
                 const std::string& path, const std::string& unexpanded) {
    w.sz(keys.shell, name, path);
    w.expandSz(keys.userShell, name, unexpanded);
}

} // namespace

// User values are searched first, so a number present in both tables would report the user entry;
// an unknown number gives nullopt.
std::optional<ShellFolderValueName> ShellFolderValueOf(int csidl) {
    for (const auto& v : kUserValues)
        if (v.csidl == csidl)
            return ShellFolderValueName{v.name, false};
    for (const auto& v : kCommonValues)
        if (v.csidl == csidl)
            return ShellFolderValueName{v.name, true};
    return std::nullopt;
}

void WriteShellFolderKeys(RegistryWriter& w, const MachineFacts& facts) {
    const WindowsLayout& l = facts.layout;
    const bool vista = l.layout == FolderLayout::Vista;
    // On the 9x layout userUnexpanded returns paths as they are, without %USERPROFILE%.
    const bool hasProfiles = l.layout != FolderLayout::Win9x;

    FolderKeys user{w.key(HKEY_CURRENT_USER, regpath::kShellFolders),
                    w.key(HKEY_CURRENT_USER, regpath::kUserShellFolders)};
    if (vista)
        w.sz(user.shell, "!Do not use this registry key",
             "Use the SHGetFolderPath or SHGetKnownFolderPath function instead");
    auto userUnexpanded = [&](const std::string& path) {
        return hasProfiles ? Unexpanded(path, l.userProfile, "%USERPROFILE%") : path;
    };
    for (const auto& v : kUserValues) {
        ShellFolderDescription d = DescribeShellFolder(l, facts.shell, v.csidl);
        // Folders the shell version does not know, virtual folders and folders with no place in
        // the layout are all skipped.
        if (d.kind == ShellFolderKind::FileSystem)
            WriteFolder(w, user, v.name, d.path, userUnexpanded(d.path));
    }
    if (l.layout == FolderLayout::Win2000 || l.layout == FolderLayout::WinXP) {
        std::string localSettings = l.userProfile + "\\Local Settings";
        WriteFolder(w, user, "Local Settings", localSettings, userUnexpanded(localSettings));
    }
    if (vista)
        WriteFolder(w, user, kDownloadsValue, l.downloads(), userUnexpanded(l.downloads()));

    if (!facts.shell.nt)
        return; // the 9x family has no shared folders
    FolderKeys common{w.key(HKEY_LOCAL_MACHINE, regpath::kShellFolders),
                      w.key(HKEY_LOCAL_MACHINE, regpath::kUserShellFolders)};
    for (const auto& v : kCommonValues) {
        ShellFolderDescription d = DescribeShellFolder(l, facts.shell, v.csidl);
        if (d.kind != ShellFolderKind::FileSystem)
            continue;
        // On Vista, paths under the public profile become %PUBLIC% first. The result then starts
        // with %, so the second pass only rewrites paths that did not match, e.g. data folders
        // under the all-users base become %ProgramData%.
        std::string unexpanded = vista ? Unexpanded(d.path, l.publicProfile, "%PUBLIC%") : d.path;
        unexpanded = Unexpanded(unexpanded, l.allUsersProfile,
                                vista ? "%ProgramData%" : "%ALLUSERSPROFILE%");
        WriteFolder(w, common, v.name, d.path, unexpanded);
    }
}

} // namespace platform
