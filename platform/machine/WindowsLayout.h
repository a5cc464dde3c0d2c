#pragma once
// Where a Windows installation keeps its folders, as Windows paths on drive C:. The layout
// follows the generation the machine was created with (C:\Users\<user>\AppData... since
// Vista, C:\Documents and Settings\<user>\... for 2000 and XP, profiles under C:\WINNT for
// NT 4, and for the 9x family a single-user machine whose user folders lie in C:\WINDOWS).
#include "platform/machine/VersionProfile.h"

#include <string>
#include <vector>

namespace platform {

struct WindowsLayout {
    FolderLayout layout = FolderLayout::Vista;
    bool x64 = true;
    std::string userName;

    std::string systemDrive = "C:";
    std::string windows;         // C:\Windows
    std::string system;          // C:\Windows\System32
    std::string systemX86;       // C:\Windows\SysWOW64 on x64, else the system folder
    std::string windowsTemp;     // C:\Windows\Temp
    std::string profiles;        // C:\Users (empty on the 9x family)
    std::string userProfile;     // C:\Users\<user> (C:\WINDOWS on the 9x family)
    std::string allUsersProfile; // C:\ProgramData, or ...\All Users before Vista
    std::string publicProfile;   // C:\Users\Public (empty before Vista)
    std::string programFiles;    // C:\Program Files
    std::string programFilesX86; // C:\Program Files (x86) on x64, else Program Files
    std::string commonFiles;     // C:\Program Files\Common Files
    std::string commonFilesX86;
    std::string roamingAppData; // the user's Application Data
    std::string localAppData;   // the user's Local Settings\Application Data or AppData\Local
    std::string userTemp;       // the user's TEMP folder

    // `modernInternetFolders`: 8.1 and later keep the cache and cookies under INetCache and
    // INetCookies.
    static WindowsLayout Make(FolderLayout layout, bool x64, const std::string& userName,
                              bool modernInternetFolders);

    // The file-system folder of a special folder number in this layout; empty for virtual
    // folders and numbers that have no folder here.
    std::string folderPath(int csidl) const;

    // Folders of known folders that have no special folder number (Vista layout only; empty
    // otherwise).
    std::string downloads() const;
    std::string localAppDataLow() const;
    std::string savedSearches() const;
    std::string links() const;
    std::string savedGames() const;
    std::string publicDownloads() const;

    // Every folder a new machine of this layout has, parents before children.
    std::vector<std::string> standardFolders() const;

private:
    bool modernInternetFolders_ = true;
};

} // namespace platform
