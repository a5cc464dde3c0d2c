#pragma once
// Known folders by FOLDERID (SHGetKnownFolderPath, Vista and later). Before Vista the call does
// not exist: the answer is false with the placeholder "((0888", which is never a valid path.
#include "platform/machine/Guid.h"
#include "platform/machine/Machine.h"

#include <string>
#include <string_view>

inline constexpr std::string_view KnownFolderUnavailable = "((0888";

inline constexpr std::string_view FOLDERID_Downloads = "{374DE290-123F-4565-9164-39C4925E467B}";
inline constexpr std::string_view FOLDERID_InternetFolder =
    "{4D9F7874-4E0C-4904-967B-40B0D20C3E4B}";
inline constexpr std::string_view FOLDERID_LocalAppData = "{F1B32785-6FBA-4FCF-9D55-7B8E7F157091}";
inline constexpr std::string_view FOLDERID_LocalAppDataLow =
    "{A520A1A4-1780-4FF6-BD18-167343C5AF16}";
inline constexpr std::string_view FOLDERID_ProgramFilesX86 =
    "{7C5A40EF-A0FB-4BFC-874A-C0F2E0B9FA8E}";
inline constexpr std::string_view FOLDERID_ProgramFilesCommonX64 =
    "{6365D5A7-0F0D-45E5-87F6-0DA56B6A4F7D}";
inline constexpr std::string_view FOLDERID_Public = "{DFDF76A2-C82A-4D63-906A-5644AC457385}";
inline constexpr std::string_view FOLDERID_PublicDesktop = "{C4AA340D-F20F-4863-AFEF-F87EF2E6BA25}";
inline constexpr std::string_view FOLDERID_PublicDocuments =
    "{ED4824AF-DCE4-45A8-81E2-FC7965083634}";
inline constexpr std::string_view FOLDERID_RecycleBinFolder =
    "{B7534046-3ECB-4C18-BE4E-64CD4CB7D6AC}";
inline constexpr std::string_view FOLDERID_RoamingAppData =
    "{3EB685DB-65F9-4CF6-A03A-E3EF65729F3D}";
inline constexpr std::string_view FOLDERID_SavedSearches = "{7D1D3A04-DEBB-4115-95CF-2F29DA2920DA}";

// True with the folder in `path` when the shell knows it; false with an empty `path` when it
// does not, or with "((0888" when the machine has no known-folder call.
bool GetKnownFolderPath(platform::Machine& machine, const platform::Guid& folderID,
                        std::string& path);
// The same for a FOLDERID in its braced text form (an unparsable text: false, empty path).
bool GetKnownFolderPath(platform::Machine& machine, std::string_view folderID, std::string& path);
