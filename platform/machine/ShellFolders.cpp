/*
 * Answers, for a special folder number and a shell version, whether that shell knows the folder,
 * whether it is virtual or on disk, and what name the shell shows. DescribeShellFolder checks the
 * support table first, then asks for a virtual display name. Only when there is none does it take
 * the path from the layout and derive the display name from that path or from fixed shared-folder
 * names. Version tests rely on the ordering of ShellLevel and, where one generation is split, on
 * the major and minor numbers.
 */
#include "platform/machine/ShellFolders.h"

#include "platform/machine/Csidl.h"

namespace platform {

namespace {

// One table row: the folder number, the earliest shell level that knows it, and whether 9x shells
// lack it.
struct FolderSupport {
    int csidl;
    ShellLevel since;
    bool ntOnly; // the 9x family has no shared "All Users" folders
};

// The first shell generation that knows each number. Numbers missing here are unknown to
// every version.
constexpr FolderSupport kSupport[] = {
    {CSIDL_DESKTOP, ShellLevel::Win95, false},
    {CSIDL_INTERNET, ShellLevel::Win95, false},
    {CSIDL_PROGRAMS, ShellLevel::Win95, false},
    {CSIDL_CONTROLS, ShellLevel::Win95, false},
    {CSIDL_PRINTERS, ShellLevel::Win95, false},
    {CSIDL_PERSONAL, ShellLevel::Win95, false},
    {CSIDL_FAVORITES, ShellLevel::Win95, false},
    {CSIDL_STARTUP, ShellLevel::Win95, false},
    {CSIDL_RECENT, ShellLevel::Win95, false},
    {CSIDL_SENDTO, ShellLevel::Win95, false},
    {CSIDL_BITBUCKET, ShellLevel::Win95, false},
    {CSIDL_STARTMENU, ShellLevel::Win95, false},
    {CSIDL_MYDOCUMENTS, ShellLevel::WinXP, false},
    {CSIDL_MYMUSIC, ShellLevel::WinXP, false},
    {CSIDL_MYVIDEO, ShellLevel::WinXP, false},
    {CSIDL_DESKTOPDIRECTORY, ShellLevel::Win95, false},
    {CSIDL_DRIVES, ShellLevel::Win95, false},
    {CSIDL_NETWORK, ShellLevel::Win95, false},
    {CSIDL_NETHOOD, ShellLevel::Win95, false},
    {CSIDL_FONTS, ShellLevel::Win95, false},
    {CSIDL_TEMPLATES, ShellLevel::Win95, false},
    {CSIDL_COMMON_STARTMENU, ShellLevel::Win95, true},
    {CSIDL_COMMON_PROGRAMS, ShellLevel::Win95, true},
    {CSIDL_COMMON_STARTUP, ShellLevel::Win95, true},
    {CSIDL_COMMON_DESKTOPDIRECTORY, ShellLevel::Win95, true},
    {CSIDL_APPDATA, ShellLevel::Win98, false},
    {CSIDL_PRINTHOOD, ShellLevel::Win95, false},
    {CSIDL_LOCAL_APPDATA, ShellLevel::Win2000, false},
    {CSIDL_ALTSTARTUP, ShellLevel::Win95, false},
    {CSIDL_COMMON_ALTSTARTUP, ShellLevel::Win95, true},
    {CSIDL_COMMON_FAVORITES, ShellLevel::Win95, true},
    {CSIDL_INTERNET_CACHE, ShellLevel::Win98, false},
    {CSIDL_COOKIES, ShellLevel::Win98, false},
    {CSIDL_HISTORY, ShellLevel::Win98, false},
    {CSIDL_COMMON_APPDATA, ShellLevel::Win2000, true},
    {CSIDL_WINDOWS, ShellLevel::Win2000, false},
    {CSIDL_SYSTEM, ShellLevel::Win2000, false},
    {CSIDL_PROGRAM_FILES, ShellLevel::Win2000, false},
    {CSIDL_MYPICTURES, ShellLevel::Win2000, false},
    {CSIDL_PROFILE, ShellLevel::Win2000, false},
    {CSIDL_SYSTEMX86, ShellLevel::Win2000, false},
    {CSIDL_PROGRAM_FILESX86, ShellLevel::Win2000, false},
    {CSIDL_PROGRAM_FILES_COMMON, ShellLevel::Win2000, false},
    {CSIDL_PROGRAM_FILES_COMMONX86, ShellLevel::Win2000, false},
    {CSIDL_COMMON_TEMPLATES, ShellLevel::Win2000, true},
    {CSIDL_COMMON_DOCUMENTS, ShellLevel::Win2000, true},
    {CSIDL_COMMON_ADMINTOOLS, ShellLevel::Win2000, true},
    {CSIDL_ADMINTOOLS, ShellLevel::Win2000, true},
    {CSIDL_CONNECTIONS, ShellLevel::Win2000, true},
    {CSIDL_COMMON_MUSIC, ShellLevel::WinXP, true},
    {CSIDL_COMMON_PICTURES, ShellLevel::WinXP, true},
    {CSIDL_COMMON_VIDEO, ShellLevel::WinXP, true},
    {CSIDL_RESOURCES, ShellLevel::WinXP, false},
    {CSIDL_RESOURCES_LOCALIZED, ShellLevel::WinXP, false},
    {CSIDL_COMMON_OEM_LINKS, ShellLevel::WinXP, true},
    {CSIDL_CDBURN_AREA, ShellLevel::WinXP, false},
    {CSIDL_COMPUTERSNEARME, ShellLevel::Vista, false},
    {CSIDL_PROFILES, ShellLevel::WinXP, true},
};

// Linear search in which the first row with the number decides. E.g. CSIDL_COMMON_MUSIC is known
// to an NT shell at WinXP level, but never to a 9x shell, because its row is NT-only.
bool Knows(const ShellVersion& v, int csidl) {
    for (const auto& s : kSupport)
        if (s.csidl == csidl)
            return v.level >= s.since && (v.nt || !s.ntOnly);
    return false;
}

// Compares major first, then minor, e.g. 10.0 passes a 6.3 test and 6.2 fails it.
bool AtLeast(const ShellVersion& v, uint32_t major, uint32_t minor) {
    return v.major > major || (v.major == major && v.minor >= minor);
}

// Display names of the folders that have no file-system path; empty for file-system folders.
std::string VirtualFolderName(const ShellVersion& v, int csidl) {
    const bool vistaOrLater = v.level >= ShellLevel::Vista;
    // A non-empty result makes DescribeShellFolder report the folder as virtual without consulting
    // the layout.
    switch (csidl) {
    case CSIDL_INTERNET:
        return "Internet Explorer";
    case CSIDL_CONTROLS:
        // Needs NT and at least 6.1, e.g. 6.1 gives All Control Panel Items and 6.0 gives Control
        // Panel.
        return v.nt && AtLeast(v, 6, 1) ? "All Control Panel Items" : "Control Panel";
    case CSIDL_PRINTERS:
        // Only the WinXP level says Printers and Faxes; both earlier and Vista-level shells say
        // Printers.
        return v.level == ShellLevel::WinXP ? "Printers and Faxes" : "Printers";
    case CSIDL_BITBUCKET:
        return "Recycle Bin";
    case CSIDL_DRIVES:
        if (!vistaOrLater)
            return "My Computer";
        // Among Vista-level shells, 6.3 and later (including 10.0) show This PC, and 6.0 to 6.2
        // show Computer.
        return AtLeast(v, 6, 3) ? "This PC" : "Computer";
    case CSIDL_NETWORK:
        if (vistaOrLater)
            return "Network";
        return v.level >= ShellLevel::Win2000 ? "My Network Places" : "Network Neighborhood";
    case CSIDL_CONNECTIONS:
        return v.level == ShellLevel::Win2000 ? "Network and Dial-up Connections"
                                              : "Network Connections";
    case CSIDL_COMPUTERSNEARME:
        return "Network";
    case CSIDL_MYDOCUMENTS:
        // On XP the desktop's "My Documents" item; since Vista the Documents folder itself.
        return vistaOrLater ? std::string() : "My Documents";
    default:
        return {};
    }
}

// Returns the text after the last backslash, e.g. C:\Users\Public\Desktop gives Desktop; a path
// without a backslash is returned whole.
std::string LastComponent(const std::string& path) {
    auto slash = path.find_last_of('\\');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The shell shows some folders under another name than their folder's.
std::string FileSystemFolderName(const ShellVersion& v, int csidl, const std::string& path) {
    const bool vistaOrLater = v.level >= ShellLevel::Vista;
    switch (csidl) {
    case CSIDL_DESKTOP:
        return "Desktop";
    case CSIDL_COMMON_DESKTOPDIRECTORY:
        // Before Vista the shared desktop shows its own folder's last component.
        return vistaOrLater ? "Public Desktop" : LastComponent(path);
    case CSIDL_COMMON_DOCUMENTS:
        return vistaOrLater ? "Public Documents" : "Shared Documents";
    case CSIDL_COMMON_MUSIC:
        return vistaOrLater ? "Public Music" : "Shared Music";
    case CSIDL_COMMON_PICTURES:
        return vistaOrLater ? "Public Pictures" : "Shared Pictures";
    case CSIDL_COMMON_VIDEO:
        return vistaOrLater ? "Public Videos" : "Shared Video";
    default:
        return LastComponent(path);
    }
}

} // namespace

ShellFolderDescription DescribeShellFolder(const WindowsLayout& layout, const ShellVersion& version,
                                           int csidl) {
    ShellFolderDescription d;
    // An unknown number returns the default: kind Unsupported, with an empty path and an empty
    // name.
    if (!Knows(version, csidl))
        return d;
    std::string virtualName = VirtualFolderName(version, csidl);
    if (!virtualName.empty()) {
        d.kind = ShellFolderKind::Virtual;
        d.displayName = std::move(virtualName);
        return d;
    }
    d.path = layout.folderPath(csidl);
    // The kind stays Unsupported, and the empty path comes back with an empty display name.
    if (d.path.empty())
        return d; // a folder this layout has no place for
    d.kind = ShellFolderKind::FileSystem;
    // Computed from the final path, so a layout with a different folder name changes the shown
    // name of every folder without a fixed one.
    d.displayName = FileSystemFolderName(version, csidl, d.path);
    return d;
}

} // namespace platform
