/*
 * Computes the folder paths of a Windows installation for one folder layout and answers the path
 * of each special folder number. Make fills the root fields once from the layout and the x64 flag.
 * folderPath, the Vista-only accessors and standardFolders derive every other path from those
 * fields on each call. A field that Make leaves empty, such as localAppData on NT 4 or profiles on
 * the 9x family, makes the folders built on it through Join come out empty, and empty means that
 * folder does not exist in the layout.
 */
#include "platform/machine/WindowsLayout.h"

#include "platform/machine/Csidl.h"

#include <algorithm>

namespace platform {

namespace {

// Returns empty rather than "\name" when the base is empty, so a missing base yields no path
// instead of one at the drive root. Example: NT 4 has an empty localAppData, which gives an empty
// CD burning folder.
std::string Join(const std::string& folder, const char* name) {
    return folder.empty() ? std::string() : folder + "\\" + name;
}

// Folders that exist on a machine only once something has put them there.
bool CreatedOnDemand(int csidl) {
    // standardFolders skips these numbers so a new machine does not start with them.
    return csidl == CSIDL_RESOURCES_LOCALIZED || csidl == CSIDL_COMMON_OEM_LINKS;
}

} // namespace

WindowsLayout WindowsLayout::Make(FolderLayout layout, bool x64, const std::string& userName,
                                  bool modernInternetFolders) {
    WindowsLayout l;
    l.layout = layout;
    l.x64 = x64;
    l.userName = userName;
    l.modernInternetFolders_ = modernInternetFolders;
    // Each case sets that generation's roots, and any field a case skips keeps its empty default.
    // On Win9x that is profiles, on NT 4 it is localAppData, and outside Vista it is
    // publicProfile.
    switch (layout) {
    case FolderLayout::Vista:
        l.windows = "C:\\Windows";
        l.system = "C:\\Windows\\System32";
        l.windowsTemp = "C:\\Windows\\Temp";
        l.profiles = "C:\\Users";
        l.userProfile = l.profiles + "\\" + userName;
        l.allUsersProfile = "C:\\ProgramData";
        l.publicProfile = "C:\\Users\\Public";
        l.roamingAppData = l.userProfile + "\\AppData\\Roaming";
        l.localAppData = l.userProfile + "\\AppData\\Local";
        l.userTemp = l.localAppData + "\\Temp";
        break;
    case FolderLayout::WinXP:
    case FolderLayout::Win2000:
        // 2000 and XP differ only in the Windows folder, e.g. C:\WINNT\system32 versus
        // C:\WINDOWS\system32.
        l.windows = layout == FolderLayout::WinXP ? "C:\\WINDOWS" : "C:\\WINNT";
        l.system = l.windows + "\\system32";
        l.windowsTemp = l.windows + "\\Temp";
        l.profiles = "C:\\Documents and Settings";
        l.userProfile = l.profiles + "\\" + userName;
        l.allUsersProfile = l.profiles + "\\All Users";
        l.roamingAppData = l.userProfile + "\\Application Data";
        l.localAppData = l.userProfile + "\\Local Settings\\Application Data";
        l.userTemp = l.userProfile + "\\Local Settings\\Temp";
        break;
    case FolderLayout::Nt4:
        l.windows = "C:\\WINNT";
        l.system = l.windows + "\\system32";
        l.windowsTemp = l.windows + "\\Temp";
        l.profiles = l.windows + "\\Profiles";
        l.userProfile = l.profiles + "\\" + userName;
        l.allUsersProfile = l.profiles + "\\All Users";
        l.roamingAppData = l.userProfile + "\\Application Data";
        l.userTemp = "C:\\TEMP"; // NT 4 has no per-user local folders
        break;
    case FolderLayout::Win9x:
        // A machine without user profiles: the user's folders live in the Windows folder.
        l.windows = "C:\\WINDOWS";
        l.system = l.windows + "\\SYSTEM";
        l.windowsTemp = l.windows + "\\TEMP";
        // On a single-user machine the profile is the Windows folder itself, so CSIDL_DESKTOP
        // becomes C:\WINDOWS\Desktop.
        l.userProfile = l.windows;
        l.allUsersProfile = l.windows + "\\All Users";
        l.roamingAppData = l.windows + "\\Application Data";
        l.localAppData = l.windows + "\\Local Settings\\Application Data";
        // The user's TEMP is the same folder as the Windows TEMP.
        l.userTemp = l.windowsTemp;
        break;
    }
    // Without x64 the X86 fields repeat their native folders. standardFolders removes these
    // duplicates.
    l.systemX86 = x64 ? l.windows + "\\SysWOW64" : l.system;
    l.programFiles = "C:\\Program Files";
    l.programFilesX86 = x64 ? "C:\\Program Files (x86)" : l.programFiles;
    l.commonFiles = l.programFiles + "\\Common Files";
    l.commonFilesX86 = l.programFilesX86 + "\\Common Files";
    return l;
}

// Computes the shared bases up front on every call, and then the switch picks one path. Vista
// branches use + on bases that Make always fills, while others use Join so that an empty base
// stays empty.
std::string WindowsLayout::folderPath(int csidl) const {
    const bool vista = layout == FolderLayout::Vista;
    const std::string& p = userProfile;
    const std::string windowsData = Join(roamingAppData, "Microsoft\\Windows");
    // Vista keeps the Start Menu under roaming data, e.g.
    // C:\Users\bob\AppData\Roaming\Microsoft\Windows\Start Menu for user bob. Older layouts put it
    // directly in the profile.
    const std::string startMenu = vista ? windowsData + "\\Start Menu" : Join(p, "Start Menu");
    const std::string commonData = Join(allUsersProfile, "Microsoft\\Windows");
    const std::string commonStartMenu =
        vista ? commonData + "\\Start Menu" : Join(allUsersProfile, "Start Menu");
    // The 9x family uses a fixed C:\My Documents outside the Windows folder, and NT 4 calls the
    // folder Personal.
    const std::string personal = vista                           ? Join(p, "Documents")
                                 : layout == FolderLayout::Nt4   ? Join(p, "Personal")
                                 : layout == FolderLayout::Win9x ? "C:\\My Documents"
                                                                 : Join(p, "My Documents");
    // Per-user folders that the 9x family keeps directly in the Windows folder and NT 4 and
    // later in the profile.
    const std::string classicUserData = layout == FolderLayout::Win9x ? windows : p;
    // Only 2000 and XP have Local Settings under the profile. NT 4 falls back to the profile and
    // 9x to the Windows folder. Example: for XP user bob, CSIDL_HISTORY gives C:\Documents and
    // Settings\bob\Local Settings\History.
    const std::string classicLocal =
        (layout == FolderLayout::Win2000 || layout == FolderLayout::WinXP) ? p + "\\Local Settings"
                                                                           : classicUserData;

    switch (csidl) {
    case CSIDL_DESKTOP:
    case CSIDL_DESKTOPDIRECTORY:
        return Join(p, "Desktop");
    case CSIDL_PROGRAMS:
        return startMenu + "\\Programs";
    case CSIDL_STARTUP:
    case CSIDL_ALTSTARTUP:
        // Spelling differs by generation: per-user "StartUp" only on 9x, and common "StartUp" only
        // on Vista (see below).
        return startMenu +
               (layout == FolderLayout::Win9x ? "\\Programs\\StartUp" : "\\Programs\\Startup");
    case CSIDL_PERSONAL:
    case CSIDL_MYDOCUMENTS:
        return personal;
    case CSIDL_FAVORITES:
        return Join(p, "Favorites");
    case CSIDL_RECENT:
        return vista ? windowsData + "\\Recent" : Join(p, "Recent");
    case CSIDL_SENDTO:
        return vista ? windowsData + "\\SendTo" : Join(p, "SendTo");
    case CSIDL_STARTMENU:
        return startMenu;
    case CSIDL_MYMUSIC:
        // Before Vista the media folders sit inside personal, e.g. C:\My Documents\My Music on 9x.
        return vista ? Join(p, "Music") : personal + "\\My Music";
    case CSIDL_MYVIDEO:
        return vista ? Join(p, "Videos") : personal + "\\My Videos";
    case CSIDL_MYPICTURES:
        return vista ? Join(p, "Pictures") : personal + "\\My Pictures";
    case CSIDL_NETHOOD:
        return vista ? windowsData + "\\Network Shortcuts" : Join(p, "NetHood");
    case CSIDL_PRINTHOOD:
        return vista ? windowsData + "\\Printer Shortcuts" : Join(p, "PrintHood");
    case CSIDL_FONTS:
        return windows + "\\Fonts";
    case CSIDL_TEMPLATES:
        // 9x keeps templates in the ShellNew folder of Windows, not in a user folder.
        if (layout == FolderLayout::Win9x)
            return windows + "\\ShellNew";
        return vista ? windowsData + "\\Templates" : Join(p, "Templates");
    case CSIDL_COMMON_STARTMENU:
        return commonStartMenu;
    case CSIDL_COMMON_PROGRAMS:
        return commonStartMenu + "\\Programs";
    case CSIDL_COMMON_STARTUP:
    case CSIDL_COMMON_ALTSTARTUP:
        return commonStartMenu + (vista ? "\\Programs\\StartUp" : "\\Programs\\Startup");
    case CSIDL_COMMON_DESKTOPDIRECTORY:
        return vista ? Join(publicProfile, "Desktop") : Join(allUsersProfile, "Desktop");
    case CSIDL_COMMON_FAVORITES:
        // Since Vista the shell answers the user's own Favorites here.
        return vista ? Join(p, "Favorites") : Join(allUsersProfile, "Favorites");
    case CSIDL_APPDATA:
        return roamingAppData;
    case CSIDL_LOCAL_APPDATA:
        return localAppData;
    case CSIDL_INTERNET_CACHE:
        // modernInternetFolders_ only matters for the Vista layout, and older layouts ignore it.
        if (vista)
            return localAppData + (modernInternetFolders_
                                       ? "\\Microsoft\\Windows\\INetCache"
                                       : "\\Microsoft\\Windows\\Temporary Internet Files");
        return Join(classicLocal, "Temporary Internet Files");
    case CSIDL_COOKIES:
        if (vista)
            return modernInternetFolders_ ? localAppData + "\\Microsoft\\Windows\\INetCookies"
                                          : windowsData + "\\Cookies";
        return Join(classicUserData, "Cookies");
    case CSIDL_HISTORY:
        return vista ? localAppData + "\\Microsoft\\Windows\\History"
                     : Join(classicLocal, "History");
    case CSIDL_COMMON_APPDATA:
        // On Vista the common application data is the ProgramData root itself rather than a
        // subfolder.
        return vista ? allUsersProfile : Join(allUsersProfile, "Application Data");
    case CSIDL_WINDOWS:
        return windows;
    case CSIDL_SYSTEM:
        return system;
    case CSIDL_SYSTEMX86:
        return systemX86;
    case CSIDL_PROGRAM_FILES:
        return programFiles;
    case CSIDL_PROGRAM_FILESX86:
        return programFilesX86;
    case CSIDL_PROGRAM_FILES_COMMON:
        return commonFiles;
    case CSIDL_PROGRAM_FILES_COMMONX86:
        return commonFilesX86;
    case CSIDL_PROFILE:
        return p;
    case CSIDL_PROFILES:
        return profiles;
    case CSIDL_COMMON_TEMPLATES:
        return vista ? commonData + "\\Templates" : Join(allUsersProfile, "Templates");
    case CSIDL_COMMON_DOCUMENTS:
        return vista ? Join(publicProfile, "Documents") : Join(allUsersProfile, "Documents");
    case CSIDL_COMMON_ADMINTOOLS:
        return commonStartMenu + "\\Programs\\Administrative Tools";
    case CSIDL_ADMINTOOLS:
        return startMenu + "\\Programs\\Administrative Tools";
    case CSIDL_COMMON_MUSIC:
        return vista ? Join(publicProfile, "Music") : Join(allUsersProfile, "Documents\\My Music");
    case CSIDL_COMMON_PICTURES:
        return vista ? Join(publicProfile, "Pictures")
                     : Join(allUsersProfile, "Documents\\My Pictures");
    case CSIDL_COMMON_VIDEO:
        return vista ? Join(publicProfile, "Videos")
                     : Join(allUsersProfile, "Documents\\My Videos");
    case CSIDL_RESOURCES:
        return windows + "\\Resources";
    case CSIDL_RESOURCES_LOCALIZED:
        return windows + "\\Resources\\0409";
    case CSIDL_COMMON_OEM_LINKS:
        return vista ? Join(allUsersProfile, "OEM Links")
                     : Join(allUsersProfile, "Application Data\\OEM Links");
    case CSIDL_CDBURN_AREA:
        return vista ? localAppData + "\\Microsoft\\Windows\\Burn\\Burn"
                     : Join(localAppData, "Microsoft\\CD Burning");
    default:
        return {}; // virtual folders and unknown numbers
    }
}

// Each of these accessors returns empty outside the Vista layout, and standardFolders drops those
// empty strings.
std::string WindowsLayout::downloads() const {
    return layout == FolderLayout::Vista ? userProfile + "\\Downloads" : std::string();
}
std::string WindowsLayout::localAppDataLow() const {
    return layout == FolderLayout::Vista ? userProfile + "\\AppData\\LocalLow" : std::string();
}
std::string WindowsLayout::savedSearches() const {
    return layout == FolderLayout::Vista ? userProfile + "\\Searches" : std::string();
}
std::string WindowsLayout::links() const {
    return layout == FolderLayout::Vista ? userProfile + "\\Links" : std::string();
}
std::string WindowsLayout::savedGames() const {
    return layout == FolderLayout::Vista ? userProfile + "\\Saved Games" : std::string();
}
std::string WindowsLayout::publicDownloads() const {
    return layout == FolderLayout::Vista ? publicProfile + "\\Downloads" : std::string();
}

std::vector<std::string> WindowsLayout::standardFolders() const {
    std::vector<std::string> folders = {
        windows,           system,          systemX86,       windowsTemp,   userProfile,
        roamingAppData,    localAppData,    userTemp,        programFiles,  programFilesX86,
        commonFiles,       commonFilesX86,  allUsersProfile, publicProfile, downloads(),
        localAppDataLow(), savedSearches(), links(),         savedGames(),  publicDownloads()};
    // Visits every number from 0 through CSIDL_PROFILES. Numbers with no folder here add empty
    // strings, which are erased below.
    for (int csidl = 0; csidl <= CSIDL_PROFILES; ++csidl)
        if (!CreatedOnDemand(csidl))
            folders.push_back(folderPath(csidl));
    std::erase(folders, std::string());
    // Sorting puts a parent before its children, because a path compares less than any longer path
    // that starts with it. The sort also makes repeats adjacent for unique, such as systemX86
    // equal to system without x64.
    std::sort(folders.begin(), folders.end());
    folders.erase(std::unique(folders.begin(), folders.end()), folders.end());
    return folders;
}

} // namespace platform
