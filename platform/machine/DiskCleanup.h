#pragma once
// What the machine's disk clean-up program does when it runs a stored profile ("/sagerun:N"):
// every category below HKLM\...\Explorer\VolumeCaches that has a "StateFlags" value and whose
// "StateFlagsNNNN" (N with at least four digits) is 2 is cleaned by the values of its key, as
// Windows' data-driven cleaner does:
//
//   Folder     folders, "|" between them, environment variables expanded, "?:" for each drive
//   FileList   file masks, "|" between them
//   Flags      the kClean... bits below
//   LastAccess only files last accessed at least that many days ago
//
// A category without "Folder" has no files of its own here and is passed over. Links are
// never followed into; files the user may not delete stay. Folders themselves stay; with
// kRemoveEmptyFolders the subfolders emptied by the clean-up go as well.
#include "platform/machine/Machine.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace platform {

inline constexpr const char* kCleanupFolderValue = "Folder";
inline constexpr const char* kCleanupFileListValue = "FileList";
inline constexpr const char* kCleanupFlagsValue = "Flags";
inline constexpr const char* kCleanupLastAccessValue = "LastAccess";

enum : uint32_t {
    kCleanSubfolders = 0x1,
    kCleanReadOnly = 0x4,
    kCleanSystem = 0x8,
    kCleanHidden = 0x10,
    kRemoveEmptyFolders = 0x40,
};

// "StateFlags0001" for profile 1, "StateFlags3762" for 3762.
std::string StateFlagsValueName(uint32_t profile);

struct DiskCleanupResult {
    int categories = 0;   // categories cleaned
    int filesDeleted = 0; // files removed
    int filesKept = 0;    // matching files that could not be removed
};

// Cleans the categories that the profile marks. Reads the registry with the machine's rights.
DiskCleanupResult RunStoredCleanupProfile(Machine& machine, uint32_t profile);

// The files that cleaning the named categories (key names below VolumeCaches; an empty list names
// every category) would remove, walked as the clean-up walks them, nothing removed. `visit`
// returns false to stop.
void ForEachCleanupCandidate(Machine& machine, const std::vector<std::string>& categories,
                             const std::function<bool(const std::string& path)>& visit);

} // namespace platform
