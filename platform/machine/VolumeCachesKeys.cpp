/*
 * Writes the VolumeCaches registry keys of the disk clean-up handlers for the machine's shell
 * generation. WriteVolumeCachesKeys picks one of four category lists from facts.shell.
 * WriteCategories then creates one key per name, sets StateFlags to 0, and adds the folder, file
 * list and flags values for names that also appear in kDataDriven. Names without a data-driven
 * entry get only the StateFlags value.
 */
#include "platform/machine/DiskCleanup.h"
#include "platform/machine/RegistryContent.h"
#include "platform/machine/RegistryPaths.h"

namespace platform {

namespace {

// The disk clean-up handlers each generation registers. A category counts for the clean-up
// program's stored profiles only when its key has a "StateFlags" value.
constexpr const char* kWindows10Categories[] = {
    "Active Setup Temp Folders",
    "BranchCache",
    "Content Indexer Cleaner",
    "D3D Shader Cache",
    "Delivery Optimization Files",
    "Device Driver Packages",
    "Diagnostic Data Viewer database files",
    "Downloaded Program Files",
    "Internet Cache Files",
    "Language Pack",
    "Offline Pages Files",
    "Old ChkDsk Files",
    "Previous Installations",
    "Recycle Bin",
    "RetailDemo Offline Content",
    "Service Pack Cleanup",
    "Setup Log Files",
    "System error memory dump files",
    "System error minidump files",
    "Temporary Files",
    "Temporary Setup Files",
    "Temporary Sync Files",
    "Thumbnail Cache",
    "Update Cleanup",
    "Upgrade Discarded Files",
    "User file versions",
    "Windows Defender",
    "Windows Error Reporting Files",
    "Windows ESD installation files",
    "Windows Upgrade Log Files",
};

constexpr const char* kVistaCategories[] = {
    "Active Setup Temp Folders",
    "Content Indexer Cleaner",
    "Downloaded Program Files",
    "Internet Cache Files",
    "Offline Pages Files",
    "Old ChkDsk Files",
    "Previous Installations",
    "Recycle Bin",
    "Service Pack Cleanup",
    "Setup Log Files",
    "System error memory dump files",
    "System error minidump files",
    "Temporary Files",
    "Temporary Setup Files",
    "Thumbnail Cache",
    "Upgrade Discarded Files",
    "Windows Error Reporting Archive Files",
    "Windows Error Reporting Queue Files",
    "Windows Upgrade Log Files",
};

constexpr const char* kXpCategories[] = {
    "Active Setup Temp Folders",
    "Compress old files",
    "Content Indexer Cleaner",
    "Downloaded Program Files",
    "Internet Cache Files",
    "Memory Dump Files",
    "Offline Pages Files",
    "Old ChkDsk Files",
    "Recycle Bin",
    "Remote Desktop Cache Files",
    "Setup Log Files",
    "Temporary Files",
    "WebClient and WebPublisher Cache",
};

constexpr const char* k9xCategories[] = {
    "Active Setup Temp Folders",
    "Downloaded Program Files",
    "Internet Cache Files",
    "Old ChkDsk Files",
    "Recycle Bin",
    "Temporary Files",
};

// The categories whose files the clean-up program finds by the values of their key, as Windows'
// data-driven cleaner does: folders ("|" between them, "?:" for every drive), file masks and
// flags (DiskCleanup.h).
struct DataDrivenCategory {
    const char* name;
    // Written through expandSz, so environment names such as %windir% stay as names in the text.
    // One entry may hold several folders joined by "|".
    const char* folder;
    // Masks are joined by "|", e.g. "*.inf|*.ocx|*.jar".
    const char* fileList;
    uint32_t flags;
};

// kTree walks subfolders and removes folders that end up empty. kEverything adds read-only, system
// and hidden files, and is used for whole leftover trees such as Windows.old and $WINDOWS.~BT.
constexpr uint32_t kTree = kCleanSubfolders | kRemoveEmptyFolders;
constexpr uint32_t kEverything = kTree | kCleanReadOnly | kCleanSystem | kCleanHidden;

// Entries are matched by exact, case-sensitive name against the lists above, and an entry is
// written only for generations whose list names it. The Vista list names its two error reporting
// categories differently from the single entry here, so those keys carry only StateFlags.
constexpr DataDrivenCategory kDataDriven[] = {
    {"Active Setup Temp Folders", "%windir%\\msdownld.tmp", "*.tmp", kTree},
    {"Content Indexer Cleaner", "%SystemDrive%\\catalog.wci", "*.*", kTree},
    {"Downloaded Program Files", "%windir%\\Downloaded Program Files", "*.inf|*.ocx|*.jar", 0},
    {"Old ChkDsk Files", "?:\\FOUND.000|?:\\FOUND.001|?:\\FOUND.002|?:\\FOUND.003", "FILE*.CHK",
     kCleanHidden},
    {"Previous Installations", "%SystemDrive%\\Windows.old", "*.*", kEverything},
    {"Service Pack Cleanup", "%windir%\\ServicePackFiles", "*.*", kTree},
    {"Setup Log Files", "%windir%",
     "setup*.log|setup*.old|setuplog.txt|winnt32.log|setupact.log|setuperr.log", 0},
    {"System error memory dump files", "%windir%", "MEMORY.DMP", 0},
    {"System error minidump files", "%windir%\\Minidump", "*.dmp", 0},
    {"Temporary Setup Files", "%SystemDrive%\\$WINDOWS.~BT", "*.*", kEverything},
    {"Thumbnail Cache", "%LOCALAPPDATA%\\Microsoft\\Windows\\Explorer", "thumbcache_*.db", 0},
    {"Update Cleanup", "%windir%\\SoftwareDistribution\\Download", "*.*", kTree},
    {"Upgrade Discarded Files", "%SystemDrive%\\$WINDOWS.~Q", "*.*", kEverything},
    {"Windows Error Reporting Files",
     "%ProgramData%\\Microsoft\\Windows\\WER\\ReportArchive|"
     "%ProgramData%\\Microsoft\\Windows\\WER\\ReportQueue",
     "*.*", kTree},
    {"Windows Upgrade Log Files", "%windir%\\Panther", "*.log|*.etl|*.xml", kCleanSubfolders},
};

// Taking the array by reference lets each constexpr list be passed whole, with its size deduced
// rather than passed as a separate count.
template <std::size_t N> void WriteCategories(RegistryWriter& w, const char* const (&names)[N]) {
    for (const char* name : names) {
        RegKey category =
            w.key(HKEY_LOCAL_MACHINE, std::string(regpath::kVolumeCaches) + "\\" + name);
        // StateFlags is written for every category, whether or not a data-driven entry follows, so
        // each key counts for the clean-up program's stored profiles.
        w.dword(category, "StateFlags", 0);
        // Scans all entries without stopping at the first match.
        for (const DataDrivenCategory& data : kDataDriven) {
            if (std::string_view(data.name) != name)
                continue;
            w.expandSz(category, kCleanupFolderValue, data.folder);
            w.sz(category, kCleanupFileListValue, data.fileList);
            w.dword(category, kCleanupFlagsValue, data.flags);
        }
    }
}

} // namespace

void WriteVolumeCachesKeys(RegistryWriter& w, const MachineFacts& facts) {
    const ShellVersion& v = facts.shell;
    // A non-NT shell selects the 9x list. NT major 10 and up selects the Windows 10 list, majors 6
    // through 9 the Vista list, and anything older, such as 4 or 5, the XP list. Example: shell
    // 6.1 goes to kVistaCategories.
    if (!v.nt)
        WriteCategories(w, k9xCategories);
    else if (v.major >= 10)
        WriteCategories(w, kWindows10Categories);
    else if (v.major >= 6)
        WriteCategories(w, kVistaCategories);
    else
        WriteCategories(w, kXpCategories);
}

} // namespace platform
