/*
 * Maps known folder identities to paths. One constant table pairs each folder's name and GUID text
 * with either its special folder number or an Own value that names where the layout keeps its
 * path. KnownFolderIds exposes the identities, and KnownFolderGuid and KnownFolderCsidl look rows
 * up by name or by GUID. DescribeKnownFolder passes numbered folders on to DescribeShellFolder and
 * builds a file-system description itself for the rest. Every lookup walks the table in order and
 * parses each row's GUID text along the way.
 */
#include "platform/machine/KnownFolders.h"

#include "common/Text.h"
#include "platform/machine/Csidl.h"

#include <array>

namespace platform {

namespace {

// Known folders without a special folder number, with how to find their path.
enum class Own {
    // Marks rows that are found through their special folder number. OwnPath answers an empty path
    // for it.
    None,
    Downloads,
    LocalAppDataLow,
    SavedSearches,
    Links,
    SavedGames,
    Public,
    PublicDownloads,
    ProgramFilesX64,
    ProgramFilesCommonX64,
};

// One table row. Every row in the table has either a number with Own::None, or kNone with another
// Own value, never both and never neither.
struct KnownFolder {
    KnownFolderId id;
    int csidl; // -1 when the folder has no number
    Own own;
};

// Also the answer of KnownFolderCsidl when no row matches, so callers cannot tell an unknown GUID
// from a folder without a number.
constexpr int kNone = -1;

// Adding a folder means adding one row here. Its name is matched ignoring ASCII case, and its GUID
// text must be in the braced form ParseGuid accepts, or the row is never found by GUID.
constexpr std::array kKnownFolders = {
    KnownFolder{{"FOLDERID_AdminTools", "{724EF170-A42D-4FEF-9F26-B60E846FBA4F}"},
                CSIDL_ADMINTOOLS,
                Own::None},
    KnownFolder{{"FOLDERID_CDBurning", "{9E52AB10-F80D-49DF-ACB8-4330F5687855}"},
                CSIDL_CDBURN_AREA,
                Own::None},
    KnownFolder{{"FOLDERID_CommonAdminTools", "{D0384E7D-BAC3-4797-8F14-CBA229B392B5}"},
                CSIDL_COMMON_ADMINTOOLS,
                Own::None},
    KnownFolder{{"FOLDERID_CommonOEMLinks", "{C1BAE2D0-10DF-4334-BEDD-7AA20B227A9D}"},
                CSIDL_COMMON_OEM_LINKS,
                Own::None},
    KnownFolder{{"FOLDERID_CommonPrograms", "{0139D44E-6AFE-49F2-8690-3DAFCAE6FFB8}"},
                CSIDL_COMMON_PROGRAMS,
                Own::None},
    KnownFolder{{"FOLDERID_CommonStartMenu", "{A4115719-D62E-491D-AA7C-E74B8BE3B067}"},
                CSIDL_COMMON_STARTMENU,
                Own::None},
    KnownFolder{{"FOLDERID_CommonStartup", "{82A5EA35-D9CD-47C5-9629-E15D2F714E6E}"},
                CSIDL_COMMON_STARTUP,
                Own::None},
    KnownFolder{{"FOLDERID_CommonTemplates", "{B94237E7-57AC-4347-9151-B08C6C32D1F7}"},
                CSIDL_COMMON_TEMPLATES,
                Own::None},
    KnownFolder{{"FOLDERID_ComputerFolder", "{0AC0837C-BBF8-452A-850D-79D08E667CA7}"},
                CSIDL_DRIVES,
                Own::None},
    KnownFolder{{"FOLDERID_ConnectionsFolder", "{6F0CD92B-2E97-45D1-88FF-B0D186B8DEDD}"},
                CSIDL_CONNECTIONS,
                Own::None},
    KnownFolder{{"FOLDERID_ControlPanelFolder", "{82A74AEB-AEB4-465C-A014-D097EE346D63}"},
                CSIDL_CONTROLS,
                Own::None},
    KnownFolder{
        {"FOLDERID_Cookies", "{2B0F765D-C0E9-4171-908E-08A611B84FF6}"}, CSIDL_COOKIES, Own::None},
    KnownFolder{{"FOLDERID_Desktop", "{B4BFCC3A-DB2C-424C-B029-7FE99A87C641}"},
                CSIDL_DESKTOPDIRECTORY,
                Own::None},
    KnownFolder{{"FOLDERID_Documents", "{FDD39AD0-238F-46AF-ADB4-6C85480369C7}"},
                CSIDL_PERSONAL,
                Own::None},
    KnownFolder{
        {"FOLDERID_Downloads", "{374DE290-123F-4565-9164-39C4925E467B}"}, kNone, Own::Downloads},
    KnownFolder{{"FOLDERID_Favorites", "{1777F761-68AD-4D8A-87BD-30B759FA33DD}"},
                CSIDL_FAVORITES,
                Own::None},
    KnownFolder{
        {"FOLDERID_Fonts", "{FD228CB7-AE11-4AE3-864C-16F3910AB8FE}"}, CSIDL_FONTS, Own::None},
    KnownFolder{
        {"FOLDERID_History", "{D9DC8A3B-B784-432E-A781-5A1130A75963}"}, CSIDL_HISTORY, Own::None},
    KnownFolder{{"FOLDERID_InternetCache", "{352481E8-33BE-4251-BA85-6007CAEDCF9D}"},
                CSIDL_INTERNET_CACHE,
                Own::None},
    KnownFolder{{"FOLDERID_InternetFolder", "{4D9F7874-4E0C-4904-967B-40B0D20C3E4B}"},
                CSIDL_INTERNET,
                Own::None},
    KnownFolder{{"FOLDERID_Links", "{BFB9D5E0-C6A9-404C-B2B2-AE6DB6AF4968}"}, kNone, Own::Links},
    KnownFolder{{"FOLDERID_LocalAppData", "{F1B32785-6FBA-4FCF-9D55-7B8E7F157091}"},
                CSIDL_LOCAL_APPDATA,
                Own::None},
    KnownFolder{{"FOLDERID_LocalAppDataLow", "{A520A1A4-1780-4FF6-BD18-167343C5AF16}"},
                kNone,
                Own::LocalAppDataLow},
    KnownFolder{{"FOLDERID_LocalizedResourcesDir", "{2A00375E-224C-49DE-B8D1-440DF7EF3DDC}"},
                CSIDL_RESOURCES_LOCALIZED,
                Own::None},
    KnownFolder{
        {"FOLDERID_Music", "{4BD8D571-6D19-48D3-BE97-422220080E43}"}, CSIDL_MYMUSIC, Own::None},
    KnownFolder{
        {"FOLDERID_NetHood", "{C5ABBF53-E17F-4121-8900-86626FC2C973}"}, CSIDL_NETHOOD, Own::None},
    KnownFolder{{"FOLDERID_NetworkFolder", "{D20BEEC4-5CA8-4905-AE3B-BF251EA09B53}"},
                CSIDL_NETWORK,
                Own::None},
    KnownFolder{{"FOLDERID_Pictures", "{33E28130-4E1E-4676-835A-98395C3BC3BB}"},
                CSIDL_MYPICTURES,
                Own::None},
    KnownFolder{{"FOLDERID_PrintersFolder", "{76FC4E2D-D6AD-4519-A663-37BD56068185}"},
                CSIDL_PRINTERS,
                Own::None},
    KnownFolder{{"FOLDERID_PrintHood", "{9274BD8D-CFD1-41C3-B35E-B13F55A758F4}"},
                CSIDL_PRINTHOOD,
                Own::None},
    KnownFolder{
        {"FOLDERID_Profile", "{5E6C858F-0E22-4760-9AFE-EA3317B67173}"}, CSIDL_PROFILE, Own::None},
    KnownFolder{{"FOLDERID_ProgramData", "{62AB5D82-FDC1-4DC3-A9DD-070D1D495D97}"},
                CSIDL_COMMON_APPDATA,
                Own::None},
    KnownFolder{{"FOLDERID_ProgramFiles", "{905E63B6-C1BF-494E-B29C-65B732D3D21A}"},
                CSIDL_PROGRAM_FILES,
                Own::None},
    KnownFolder{{"FOLDERID_ProgramFilesCommon", "{F7F1ED05-9F6D-47A2-AAAE-29D317C6F066}"},
                CSIDL_PROGRAM_FILES_COMMON,
                Own::None},
    KnownFolder{{"FOLDERID_ProgramFilesCommonX64", "{6365D5A7-0F0D-45E5-87F6-0DA56B6A4F7D}"},
                kNone,
                Own::ProgramFilesCommonX64},
    KnownFolder{{"FOLDERID_ProgramFilesCommonX86", "{DE974D24-D9C6-4D3E-BF91-F4455120B917}"},
                CSIDL_PROGRAM_FILES_COMMONX86,
                Own::None},
    KnownFolder{{"FOLDERID_ProgramFilesX64", "{6D809377-6AF0-444B-8957-A3773F02200E}"},
                kNone,
                Own::ProgramFilesX64},
    KnownFolder{{"FOLDERID_ProgramFilesX86", "{7C5A40EF-A0FB-4BFC-874A-C0F2E0B9FA8E}"},
                CSIDL_PROGRAM_FILESX86,
                Own::None},
    KnownFolder{
        {"FOLDERID_Programs", "{A77F5D77-2E2B-44C3-A6A2-ABA601054A51}"}, CSIDL_PROGRAMS, Own::None},
    KnownFolder{{"FOLDERID_Public", "{DFDF76A2-C82A-4D63-906A-5644AC457385}"}, kNone, Own::Public},
    KnownFolder{{"FOLDERID_PublicDesktop", "{C4AA340D-F20F-4863-AFEF-F87EF2E6BA25}"},
                CSIDL_COMMON_DESKTOPDIRECTORY,
                Own::None},
    KnownFolder{{"FOLDERID_PublicDocuments", "{ED4824AF-DCE4-45A8-81E2-FC7965083634}"},
                CSIDL_COMMON_DOCUMENTS,
                Own::None},
    KnownFolder{{"FOLDERID_PublicDownloads", "{3D644C9B-1FB8-4F30-9B45-F670235F79C0}"},
                kNone,
                Own::PublicDownloads},
    KnownFolder{{"FOLDERID_PublicMusic", "{3214FAB5-9757-4298-BB61-92A9DEAA44FF}"},
                CSIDL_COMMON_MUSIC,
                Own::None},
    KnownFolder{{"FOLDERID_PublicPictures", "{B6EBFB86-6907-413C-9AF7-4FC2ABF07CC5}"},
                CSIDL_COMMON_PICTURES,
                Own::None},
    KnownFolder{{"FOLDERID_PublicVideos", "{2400183A-6185-49FB-A2D8-4A392A602BA3}"},
                CSIDL_COMMON_VIDEO,
                Own::None},
    KnownFolder{
        {"FOLDERID_Recent", "{AE50C081-EBD2-438A-8655-8A092E34987A}"}, CSIDL_RECENT, Own::None},
    KnownFolder{{"FOLDERID_RecycleBinFolder", "{B7534046-3ECB-4C18-BE4E-64CD4CB7D6AC}"},
                CSIDL_BITBUCKET,
                Own::None},
    KnownFolder{{"FOLDERID_ResourceDir", "{8AD10C31-2ADB-4296-A8F7-E4701232C972}"},
                CSIDL_RESOURCES,
                Own::None},
    KnownFolder{{"FOLDERID_RoamingAppData", "{3EB685DB-65F9-4CF6-A03A-E3EF65729F3D}"},
                CSIDL_APPDATA,
                Own::None},
    KnownFolder{
        {"FOLDERID_SavedGames", "{4C5C32FF-BB9D-43B0-B5B4-2D72E54EAAA4}"}, kNone, Own::SavedGames},
    KnownFolder{{"FOLDERID_SavedSearches", "{7D1D3A04-DEBB-4115-95CF-2F29DA2920DA}"},
                kNone,
                Own::SavedSearches},
    KnownFolder{
        {"FOLDERID_SendTo", "{8983036C-27C0-404B-8F08-102D10DCFD74}"}, CSIDL_SENDTO, Own::None},
    KnownFolder{{"FOLDERID_StartMenu", "{625B53C3-AB48-4EC1-BA1F-A1EF4146FC19}"},
                CSIDL_STARTMENU,
                Own::None},
    KnownFolder{
        {"FOLDERID_Startup", "{B97D20BB-F46A-4C97-BA10-5E3608430854}"}, CSIDL_STARTUP, Own::None},
    KnownFolder{
        {"FOLDERID_System", "{1AC14E77-02E7-4E5D-B744-2EB1AE5198B7}"}, CSIDL_SYSTEM, Own::None},
    KnownFolder{{"FOLDERID_SystemX86", "{D65231B0-B2F1-4857-A4CE-A8E7C6EA7D27}"},
                CSIDL_SYSTEMX86,
                Own::None},
    KnownFolder{{"FOLDERID_Templates", "{A63293E8-664E-48DB-A079-DF759E0509F7}"},
                CSIDL_TEMPLATES,
                Own::None},
    KnownFolder{{"FOLDERID_UserProfiles", "{0762D272-C50A-4BB0-A382-697DCD729B80}"},
                CSIDL_PROFILES,
                Own::None},
    KnownFolder{
        {"FOLDERID_Videos", "{18989B1D-99B5-455B-841C-AB7C74E4DDFC}"}, CSIDL_MYVIDEO, Own::None},
    KnownFolder{
        {"FOLDERID_Windows", "{F38BF404-1D43-42F2-9305-67DE0B28FC23}"}, CSIDL_WINDOWS, Own::None},
};

// Copies the identities into an array of their own at compile time, so KnownFolderIds can hand out
// a span over static storage.
constexpr auto BuildIds() {
    std::array<KnownFolderId, kKnownFolders.size()> ids{};
    for (std::size_t i = 0; i < kKnownFolders.size(); ++i)
        ids[i] = kKnownFolders[i].id;
    return ids;
}
// Sized from the table, so a new row shows up here without further edits.
constexpr auto kIds = BuildIds();

// Gives the path for a row without a number, read from the layout. An empty string means the
// folder does not exist on this layout.
std::string OwnPath(const WindowsLayout& l, Own own) {
    switch (own) {
    case Own::Downloads:
        return l.downloads();
    case Own::LocalAppDataLow:
        return l.localAppDataLow();
    case Own::SavedSearches:
        return l.savedSearches();
    case Own::Links:
        return l.links();
    case Own::SavedGames:
        return l.savedGames();
    case Own::Public:
        return l.publicProfile;
    case Own::PublicDownloads:
        return l.publicDownloads();
    // A 64-bit process sees the native folders; 32-bit systems have none.
    case Own::ProgramFilesX64:
        // On a layout without x64, both X64 folders come back empty, which DescribeKnownFolder
        // turns into an empty description.
        return l.x64 ? l.programFiles : std::string();
    case Own::ProgramFilesCommonX64:
        return l.x64 ? l.commonFiles : std::string();
    // DescribeKnownFolder never reaches this, since rows with None carry a number. It falls
    // through to the empty answer.
    case Own::None:
        break;
    }
    return {};
}

// Text after the last backslash, or the whole path when there is none. "C:\Users\Public" gives
// "Public", and a path ending in a backslash gives an empty name.
std::string LastComponent(const std::string& path) {
    auto slash = path.find_last_of('\\');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

// All table identities in table order. The span points at static data and stays valid for the
// whole run.
std::span<const KnownFolderId> KnownFolderIds() {
    return kIds;
}

std::optional<Guid> KnownFolderGuid(std::string_view name) {
    // Names compare ignoring ASCII case, so "folderid_downloads" finds the Downloads row, and the
    // first matching row wins.
    for (const auto& k : kKnownFolders)
        if (SameTextAscii(k.id.name, name))
            return ParseGuid(k.id.guid);
    // The answer is the parsed table text, so a matched row whose text does not parse still gives
    // no GUID.
    return std::nullopt;
}

int KnownFolderCsidl(const Guid& folder) {
    // Each call parses every row's text anew. A row that does not parse compares as empty and
    // never equals folder.
    for (const auto& k : kKnownFolders)
        if (ParseGuid(k.id.guid) == folder)
            return k.csidl;
    // Rows found through the layout answer kNone as well.
    return kNone;
}

ShellFolderDescription DescribeKnownFolder(const WindowsLayout& layout, const ShellVersion& version,
                                           const Guid& folder) {
    // Shells below the Vista level have no known folders, so every GUID gets the empty description
    // there.
    if (version.level < ShellLevel::Vista)
        return {};
    for (const auto& k : kKnownFolders) {
        if (ParseGuid(k.id.guid) != folder)
            continue;
        // A numbered folder is described exactly as its special folder number would be, which
        // keeps the two lookups consistent.
        if (k.csidl != kNone)
            return DescribeShellFolder(layout, version, k.csidl);
        ShellFolderDescription d;
        d.path = OwnPath(layout, k.own);
        // A folder the layout lacks gives the empty description rather than one with an empty
        // path.
        if (d.path.empty())
            return {};
        d.kind = ShellFolderKind::FileSystem;
        // Folders without a number are always plain file-system folders, shown under their last
        // path component: a path ending in \Public is shown as Public.
        d.displayName = LastComponent(d.path);
        return d;
    }
    // A GUID that is not in the table also gives the empty description.
    return {};
}

} // namespace platform
