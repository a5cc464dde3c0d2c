// Special folders: the CSIDL name table and TPRSpecialFolderInfo.
#include "system/PRDirectories.h"

#include "common/Text.h"
#include "platform/errors/WinError.h"

// The table runs in name order, not number order, and both lookups below scan all of it. The
// numbers are not contiguous: 15, 50, 51, 52 and 60 are absent, so IsValidSpecialFolderID rejects
// them.
const std::array<SpecialFolderName, 58> SpecialFolderNames{{
    {48, "CSIDL_ADMINTOOLS"},
    {29, "CSIDL_ALTSTARTUP"},
    {26, "CSIDL_APPDATA"},
    {10, "CSIDL_BITBUCKET"},
    {59, "CSIDL_CDBURN_AREA"},
    {47, "CSIDL_COMMON_ADMINTOOLS"},
    {30, "CSIDL_COMMON_ALTSTARTUP"},
    {35, "CSIDL_COMMON_APPDATA"},
    {25, "CSIDL_COMMON_DESKTOPDIRECTORY"},
    {46, "CSIDL_COMMON_DOCUMENTS"},
    {31, "CSIDL_COMMON_FAVORITES"},
    {53, "CSIDL_COMMON_MUSIC"},
    {58, "CSIDL_COMMON_OEM_LINKS"},
    {54, "CSIDL_COMMON_PICTURES"},
    {23, "CSIDL_COMMON_PROGRAMS"},
    {22, "CSIDL_COMMON_STARTMENU"},
    {24, "CSIDL_COMMON_STARTUP"},
    {45, "CSIDL_COMMON_TEMPLATES"},
    {55, "CSIDL_COMMON_VIDEO"},
    {61, "CSIDL_COMPUTERSNEARME"},
    {49, "CSIDL_CONNECTIONS"},
    {3, "CSIDL_CONTROLS"},
    {33, "CSIDL_COOKIES"},
    {0, "CSIDL_DESKTOP"},
    {16, "CSIDL_DESKTOPDIRECTORY"},
    {17, "CSIDL_DRIVES"},
    {6, "CSIDL_FAVORITES"},
    {20, "CSIDL_FONTS"},
    {34, "CSIDL_HISTORY"},
    {1, "CSIDL_INTERNET"},
    {32, "CSIDL_INTERNET_CACHE"},
    {28, "CSIDL_LOCAL_APPDATA"},
    {12, "CSIDL_MYDOCUMENTS"},
    {13, "CSIDL_MYMUSIC"},
    {39, "CSIDL_MYPICTURES"},
    {14, "CSIDL_MYVIDEO"},
    {19, "CSIDL_NETHOOD"},
    {18, "CSIDL_NETWORK"},
    {5, "CSIDL_PERSONAL"},
    {4, "CSIDL_PRINTERS"},
    {27, "CSIDL_PRINTHOOD"},
    {40, "CSIDL_PROFILE"},
    {62, "CSIDL_PROFILES"},
    {38, "CSIDL_PROGRAM_FILES"},
    {42, "CSIDL_PROGRAM_FILESX86"},
    {43, "CSIDL_PROGRAM_FILES_COMMON"},
    {44, "CSIDL_PROGRAM_FILES_COMMONX86"},
    {2, "CSIDL_PROGRAMS"},
    {8, "CSIDL_RECENT"},
    {56, "CSIDL_RESOURCES"},
    {57, "CSIDL_RESOURCES_LOCALIZED"},
    {9, "CSIDL_SENDTO"},
    {11, "CSIDL_STARTMENU"},
    {7, "CSIDL_STARTUP"},
    {37, "CSIDL_SYSTEM"},
    {41, "CSIDL_SYSTEMX86"},
    {21, "CSIDL_TEMPLATES"},
    {36, "CSIDL_WINDOWS"},
}};

// Linear scan that returns the first row whose name matches, ignoring case for ASCII letters only,
// so "csidl_appdata" gives 26. Nothing is trimmed, so " CSIDL_APPDATA" gives -1.
int SpecialFolderIDFromName(std::string_view name) {
    for (const SpecialFolderName& row : SpecialFolderNames) {
        if (SameTextAscii(row.name, name))
            return row.id;
    }
    return -1;
}

// Checks that the number appears in the table, so 15 is refused even though 14 and 16 are
// accepted.
bool IsValidSpecialFolderID(int id) {
    for (const SpecialFolderName& row : SpecialFolderNames) {
        if (row.id == id)
            return true;
    }
    return false;
}

// fFolderID starts at 0, which is why the first Refresh describes CSIDL_DESKTOP. A virtual call
// made in the constructor runs this class's Refresh, never an override. The machine is held by
// reference and must outlive the object.
TPRSpecialFolderInfo::TPRSpecialFolderInfo(platform::Machine& machine) : machine_(machine) {
    Refresh();
}

// Passing the current number does not ask the shell again; call Refresh for that.
void TPRSpecialFolderInfo::SetFolderID(int value) {
    if (value == fFolderID)
        return;
    // Validation happens before anything is assigned, which is what leaves the object unchanged
    // when the exception is thrown.
    if (!IsValidSpecialFolderID(value))
        throw EPRShellFolders("Invalid special folder ID");
    fFolderID = value;
    Refresh();
}

void TPRSpecialFolderInfo::Refresh() {
    platform::SpecialFolderInfo info;
    // Any non-negative result from the machine counts as supported; a negative one means
    // unsupported.
    fIsSupported = machine_.getSpecialFolderLocation(fFolderID, info) >= 0;
    // Clearing the fields keeps values from a previously chosen number from surviving a failed
    // look-up.
    if (!fIsSupported) {
        fPath.clear();
        fDisplayName.clear();
        fIsVirtual = false;
        return;
    }
    fPath = info.path;
    fDisplayName = info.displayName;
    // A supported folder that reports no file-system path is treated as virtual.
    fIsVirtual = fPath.empty();
}
