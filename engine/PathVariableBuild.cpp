// BuildGlobalVars: the global path variables of the machine, from its special and known
// folders, a few registry look-ups (Windows Mail, Outlook Express, Opera) and the engine's own
// folder.
#include "common/Text.h"
#include "engine/GlobalVariableNames.h"
#include "engine/PathVariables.h"
#include "platform/errors/WinError.h"
#include "platform/registry/RegStringValue.h"
#include "platform/registry/RegValueData.h"
#include "system/PRDirectories.h"
#include "system/QZBaseUtils.h"
#include "system/USystemLevel.h"
#include "system/uGetKnownFolderPath.h"

#include <array>
#include <optional>
#include <span>

namespace {

using platform::Machine;

// Each entry ties a variable spelling to a CSIDL name that BuildGlobalVars turns into a folder ID
// with SpecialFolderIDFromName; a name that yields -1 gives the variable the literal value
// "unknown".
struct SpecialFolderVariable {
    std::string_view variable;
    std::string_view csidlName;
};

// The spellings are part of the plug-in format ("%CommonDocuments%", "%CSIDL_PROFILES%").
constexpr std::array<SpecialFolderVariable, 49> SpecialFolderVariables{{
    {"%ADMINTOOLS%", "CSIDL_ADMINTOOLS"},
    {"%ALTSTARTUP%", "CSIDL_ALTSTARTUP"},
    {"%APPDATA%", "CSIDL_APPDATA"},
    {"%CADMINTOOLS%", "CSIDL_COMMON_ADMINTOOLS"},
    {"%CALTSTARTUP%", "CSIDL_COMMON_ALTSTARTUP"},
    {"%CAPPDATA%", "CSIDL_COMMON_APPDATA"},
    {"%CDBURNING%", "CSIDL_CDBURN_AREA"},
    {"%CDESKTOP%", "CSIDL_COMMON_DESKTOPDIRECTORY"},
    {"%CommonDocuments%", "CSIDL_COMMON_DOCUMENTS"},
    {"%CFAVORITES%", "CSIDL_COMMON_FAVORITES"},
    {"%CMUSIC%", "CSIDL_COMMON_MUSIC"},
    {"%COEM_LINKS%", "CSIDL_COMMON_OEM_LINKS"},
    {"%CPICTURES%", "CSIDL_COMMON_PICTURES"},
    {"%CPROGRAMS%", "CSIDL_COMMON_PROGRAMS"},
    {"%CSTARTMENU%", "CSIDL_COMMON_STARTMENU"},
    {"%CSTARTUP%", "CSIDL_COMMON_STARTUP"},
    {"%CTEMPLATES%", "CSIDL_COMMON_TEMPLATES"},
    {"%CVIDEO%", "CSIDL_COMMON_VIDEO"},
    {"%COOKIES%", "CSIDL_COOKIES"},
    {"%DESKTOP%", "CSIDL_DESKTOP"},
    {"%DESKTOPDIRECTORY%", "CSIDL_DESKTOPDIRECTORY"},
    {"%FAVORITES%", "CSIDL_FAVORITES"},
    {"%FONTS%", "CSIDL_FONTS"},
    {"%HISTORY%", "CSIDL_HISTORY"},
    {"%CACHE%", "CSIDL_INTERNET_CACHE"},
    {"%LOCALAPPDATA%", "CSIDL_LOCAL_APPDATA"},
    {"%MYDOCUMENTS%", "CSIDL_MYDOCUMENTS"},
    {"%MYMUSIC%", "CSIDL_MYMUSIC"},
    {"%MYPICTURES%", "CSIDL_MYPICTURES"},
    {"%MYVIDEO%", "CSIDL_MYVIDEO"},
    {"%NETHOOD%", "CSIDL_NETHOOD"},
    {"%PERSONAL%", "CSIDL_PERSONAL"},
    {"%PROFILE%", "CSIDL_PROFILE"},
    {"%CSIDL_PROFILES%", "CSIDL_PROFILES"},
    {"%PROGRAMFILES%", "CSIDL_PROGRAM_FILES"},
    {"%PROGRAMFILESX86%", "CSIDL_PROGRAM_FILESX86"},
    {"%PROGRAMFILESC%", "CSIDL_PROGRAM_FILES_COMMON"},
    {"%PROGRAMFILESCX86%", "CSIDL_PROGRAM_FILES_COMMONX86"},
    {"%PROGRAMS%", "CSIDL_PROGRAMS"},
    {"%RECENT%", "CSIDL_RECENT"},
    {"%RESOURCES%", "CSIDL_RESOURCES"},
    {"%RESOURCESLOCALIZED%", "CSIDL_RESOURCES_LOCALIZED"},
    {"%SENDTO%", "CSIDL_SENDTO"},
    {"%STARTMENU%", "CSIDL_STARTMENU"},
    {"%STARTUP%", "CSIDL_STARTUP"},
    {"%SYSTEM%", "CSIDL_SYSTEM"},
    {"%SYSTEMX86%", "CSIDL_SYSTEMX86"},
    {"%TEMPLATES%", "CSIDL_TEMPLATES"},
    {"%WINDIR%", "CSIDL_WINDOWS"},
}};

// folderId is handed to GetKnownFolderPath. These tables are read only when the classified OS is
// Vista or later.
struct KnownFolderVariable {
    std::string_view variable;
    std::string_view folderId;
};

// Vista and later, in this order; the two 64-bit program folders follow the first three.
constexpr std::array<KnownFolderVariable, 3> KnownFolderVariablesFirst{{
    {"%DOWNLOADS%", FOLDERID_Downloads},
    {"%INTERNETFOLDER%", FOLDERID_InternetFolder},
    {"%LOCALAPPDATALOW%", FOLDERID_LocalAppDataLow},
}};
// "%PROGRAMFILESX64%" has always been the x86 program folder; plug-ins rely on it.
constexpr std::array<KnownFolderVariable, 2> KnownFolderVariablesX64{{
    {"%PROGRAMFILESX64%", FOLDERID_ProgramFilesX86},
    {"%PROGRAMFILESCX64%", FOLDERID_ProgramFilesCommonX64},
}};
// Added after the two x64 entries on 64-bit systems, and straight after the first table otherwise.
constexpr std::array<KnownFolderVariable, 6> KnownFolderVariablesLast{{
    {"%PUBLIC%", FOLDERID_Public},
    {"%PUBLICDESKTOP%", FOLDERID_PublicDesktop},
    {"%PUBLICDOCUMENTS%", FOLDERID_PublicDocuments},
    {"%RECYCLEBINS%", FOLDERID_RecycleBinFolder},
    {"%ROAMINGAPPDATA%", FOLDERID_RoamingAppData},
    {"%SAVEDSEARCHES%", FOLDERID_SavedSearches},
}};

// ExtractFilePath: up to and including the last "\" or ":".
std::string FolderPart(std::string_view path) {
    // The delimiter is kept, so "C:\Opera\launcher.exe" gives "C:\Opera\" and "C:launcher.exe"
    // gives "C:". A path with neither "\" nor ":" gives an empty string.
    const std::size_t delimiter = path.find_last_of("\\:");
    return delimiter == std::string_view::npos ? std::string()
                                               : std::string(path.substr(0, delimiter + 1));
}

// ExtractFileDrive: "C:" of "C:\Windows\System32".
std::string DrivePart(std::string_view path) {
    // Only a colon at index 1 counts, so "\\server\share" and a one-character path both give an
    // empty string.
    if (path.size() >= 2 && path[1] == ':')
        return std::string(path.substr(0, 2));
    return {};
}

// Returns the text after the last "\" or ":", or the whole path when there is none. "C:\Program
// Files\Opera" gives "Opera", but a path ending in "\" gives an empty string.
std::string LastComponent(std::string_view path) {
    const std::size_t slash = path.find_last_of("\\:");
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

// The folder is returned only if it exists on disk. The empty result is still added as %WINMAIL%
// with an empty value, and AddGlobals later swaps that for the unresolved placeholder.
std::string WindowsMailFolder(Machine& machine) {
    const std::string folder = GetShellFolderFromRegistry(machine, 8) + "Microsoft\\Windows Mail\\";
    return machine.files().directoryExists(folder) ? folder : std::string();
}

// enumKey(0) takes only the first subkey under Identities. If Identities cannot be opened or has
// no subkey, identity and localAppData stay empty, yet the composed path is still built and tested
// for existence.
std::string OutlookExpressFolder(Machine& machine) {
    using namespace platform;
    // The first identity in the registry's order, and the user's local application data.
    std::string identity;
    std::string localAppData;
    RegKey identities;
    if (machine.registry().openKey(HKEY_CURRENT_USER, "Identities", KEY_READ, identities) ==
            ERROR_SUCCESS &&
        identities.enumKey(0, identity) == ERROR_SUCCESS) {
        identities.close();
        RegKey shellFolders;
        if (machine.registry().openKey(
                HKEY_CURRENT_USER,
                "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders", KEY_READ,
                shellFolders) == ERROR_SUCCESS)
            localAppData = platform::ReadStringValue(shellFolders, "Local AppData").value_or("");
    }
    // A failed "Local AppData" read leaves localAppData empty, so the path then starts at
    // "\Identities\". The existence test below is the only guard against such a path.
    const std::string folder =
        localAppData + "\\Identities\\" + identity + "\\Microsoft\\Outlook Express\\";
    return machine.files().directoryExists(folder) ? folder : std::string();
}

std::string OperaInstallFolder(Machine& machine) {
    using namespace platform;
    std::string folder;
    RegKey key;
    // Without the Opera Software key the result is empty, and %OPERAEXE% is added with an empty
    // value.
    if (machine.registry().openKey(HKEY_CURRENT_USER, "Software\\Opera Software", KEY_READ, key) !=
        ERROR_SUCCESS)
        return folder;
    struct Candidate {
        std::string_view valueName;
        bool folderPartOnly;
    };
    static constexpr std::array<Candidate, 5> candidates{{
        {"Last Stable Install Path", true},
        {"Last Directory", false},
        {"Last Directory2", false},
        {"Last Directory3", true},
        {"Last CommandLine v2", true},
    }};
    // The candidates are tried in table order. A value read from the registry replaces the current
    // one only while the current one is blank or is not an existing folder. A missing value leaves
    // the current one unchanged. The value read last is returned without its own existence test.
    // For folderPartOnly entries, a value "D:\Opera\launcher.exe" becomes "D:\Opera\".
    for (const Candidate& candidate : candidates) {
        if (!Trim(folder).empty() && machine.files().directoryExists(folder))
            break;
        if (const auto text = platform::ReadStringValue(key, candidate.valueName))
            folder = candidate.folderPartOnly ? FolderPart(*text) : *text;
    }
    return folder;
}

// The path is tested exactly as built. With an empty Opera name, roaming + "Opera\" + "" tests the
// "Opera\" parent folder itself.
void AddOperaVariable(Machine& machine, TStringList& list, std::string_view name,
                      const std::string& path, std::string_view placeholder) {
    // The placeholders name folders that never exist, so actions on them find nothing.
    list.Add(std::string(name) + "=" +
             (machine.files().directoryExists(path) ? path : std::string(placeholder)));
}

} // namespace

// Rebuilds FGlobalVars from scratch as "name=value" lines. The Opera variables at the end read
// %OPERAEXE%, %APPDATA% and %LOCALAPPDATA% back from the list, so they must stay after the tables
// that add those names. The final Sort makes the order of the add calls irrelevant to the result.
void TPathVariables::BuildGlobalVars() {
    Machine& machine = machine_;
    TStringList& list = FGlobalVars;
    auto add = [&](std::string_view name, std::string_view value) {
        list.Add(std::string(name) + "=" + std::string(value));
    };
    list.BeginUpdate();
    list.Clear();

    // Only the drive is kept: "C:\Windows\System32" gives "C:", with no trailing backslash.
    add("%SYSTEMROOT%", DrivePart(GetSystemDir(machine)));
    add("%USERNAME%", GetCurrentUserName(machine));

    std::string folder;
    // %CHROME% is added only when the known folder is found, and the Chrome subfolder is not
    // checked for existence. The same `folder` variable is reused by the known-folder loop below.
    if (GetKnownFolderPath(machine, FOLDERID_LocalAppData, folder))
        add("%CHROME%", IncludeTrailingBackslash(folder) + "Google\\Chrome");
    // appData is joined to "Mozilla\Firefox" without adding a separator. Only the existence of
    // appData is checked, not of the Firefox folder.
    const std::string appData = GetAppDataFolder(machine);
    if (!appData.empty() && machine.files().directoryExists(appData))
        add("%FIREFOX%", appData + "Mozilla\\Firefox");
    // Unlike %CHROME%, these variables are always added, possibly with an empty value.
    add("%WINMAIL%", ExcludeTrailingBackslash(WindowsMailFolder(machine)));
    add("%OUTLOOKEXPRESS%", ExcludeTrailingBackslash(OutlookExpressFolder(machine)));
    // An empty FUserDef falls back to the engine's own folder.
    add("%USERDEF%", ExcludeTrailingBackslash(FUserDef.empty() ? FOwnPath : FUserDef));
    add("%OPERAEXE%", ExcludeTrailingBackslash(OperaInstallFolder(machine)));
    add("%OWN%", ExcludeTrailingBackslash(FOwnPath));
    add("%TEMP%", ExcludeTrailingBackslash(GetTempDir(machine)));
    const std::string windowsTemp = GetWindowsDir(machine) + "\\Temp";
    if (machine.files().directoryExists(windowsTemp))
        add("%WINTEMP%", windowsTemp);

    // The classification decides both the Vista gate and whether the x64 known-folder table is
    // added.
    const TOS os =
        ClassifyOS(machine.versionRecord(), machine.isX64(), machine.versionProfile().metrics);
    if (os.Enum >= osWinVista) {
        auto addKnownFolders = [&](const auto& variables) {
            for (const KnownFolderVariable& v : variables) {
                if (GetKnownFolderPath(machine, v.folderId, folder))
                    add(v.variable, ExcludeTrailingBackslash(folder));
            }
        };
        addKnownFolders(KnownFolderVariablesFirst);
        if (os.x64)
            addKnownFolders(KnownFolderVariablesX64);
        addKnownFolders(KnownFolderVariablesLast);
    }

    {
        TPRSpecialFolderInfo info(machine);
        // Each special-folder variable ends in one of three states: the value "unknown" for an
        // unrecognised CSIDL name, no line at all when the folder is unsupported, or its path
        // without a trailing backslash.
        for (const SpecialFolderVariable& v : SpecialFolderVariables) {
            const int id = SpecialFolderIDFromName(v.csidlName);
            if (id == -1) {
                add(v.variable, "unknown");
                continue;
            }
            info.SetFolderID(id);
            if (info.IsSupported())
                add(v.variable, ExcludeTrailingBackslash(info.Path()));
        }
    }

    // These look-ups read lines added above, so they depend on the special-folder loop having run.
    // IncludeTrailingBackslash lets "Opera\" be appended directly.
    const std::string operaName = LastComponent(list.Values("%OPERAEXE%"));
    const std::string roaming = IncludeTrailingBackslash(list.Values("%APPDATA%"));
    const std::string local = IncludeTrailingBackslash(list.Values("%LOCALAPPDATA%"));
    AddOperaVariable(machine, list, "%OPERA6%", roaming + "Opera\\" + operaName,
                     "{76236F11-EFD7-40F9-8BED-73BAA87F05D8}");
    AddOperaVariable(machine, list, "%OPERADOMAIN6%", local + "Opera\\" + operaName,
                     "{0453BC6F-3615-444B-B0A4-7A6D87CCC6DE}");
    AddOperaVariable(machine, list, "%OPERACACHE%", local + "Opera Software\\Opera Stable\\Cache",
                     "{1E7E242B-0829-42E6-B89A-D24B095FF31C}");
    AddOperaVariable(machine, list, "%OPERADB%", roaming + "Opera Software\\Opera Stable",
                     "{28D34FDF-9E4A-49A5-BC12-B0083FDAC217}");

    // Sorting inside the BeginUpdate/EndUpdate bracket means listeners see one change for the
    // whole rebuild.
    list.Sort();
    list.EndUpdate();
}

// Lists every name BuildGlobalVars can add, whatever the machine: 15 fixed names, 11 known-folder
// names and 49 special-folder names, 75 in total. A variable added there must also be added here.
// The static local is built once, on first call.
const std::vector<std::string_view>& KnownGlobalVariableNames() {
    static const std::vector<std::string_view> names = [] {
        std::vector<std::string_view> all = {
            "%SYSTEMROOT%",     "%USERNAME%", "%CHROME%",       "%FIREFOX%",    "%WINMAIL%",
            "%OUTLOOKEXPRESS%", "%USERDEF%",  "%OPERAEXE%",     "%OWN%",        "%TEMP%",
            "%WINTEMP%",        "%OPERA6%",   "%OPERADOMAIN6%", "%OPERACACHE%", "%OPERADB%",
        };
        // Spans let the three known-folder arrays, which differ in size, share one loop. They are
        // read in First, X64, Last order.
        for (const auto& table : {std::span<const KnownFolderVariable>(KnownFolderVariablesFirst),
                                  std::span<const KnownFolderVariable>(KnownFolderVariablesX64),
                                  std::span<const KnownFolderVariable>(KnownFolderVariablesLast)})
            for (const KnownFolderVariable& entry : table)
                all.push_back(entry.variable);
        for (const SpecialFolderVariable& entry : SpecialFolderVariables)
            all.push_back(entry.variable);
        return all;
    }();
    return names;
}
