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

template <std::size_t N> void WriteCategories(RegistryWriter& w, const char* const (&names)[N]) {
    for (const char* name : names) {
        RegKey category =
            w.key(HKEY_LOCAL_MACHINE, std::string(regpath::kVolumeCaches) + "\\" + name);
        w.dword(category, "StateFlags", 0);
    }
}

} // namespace

void WriteVolumeCachesKeys(RegistryWriter& w, const MachineFacts& facts) {
    const ShellVersion& v = facts.shell;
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
