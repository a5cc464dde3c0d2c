#pragma once
// A machine made from a real installation: an offline Windows installation (its folders and
// registry hives), one on an NTFS disk or partition image (its files extracted, then imported
// as an installation), or a Wine prefix (its .reg files and drive_c). The machine is built in a
// folder beside the target and renamed into place when complete, so a failure leaves no
// half-made machine; the source is only read.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace platform {

enum class ImportSource { Windows, Wine, Image };

struct MachineImportOptions {
    ImportSource kind = ImportSource::Windows;
    std::filesystem::path source;        // ROOT of the installation, the image, or the Wine prefix
    std::filesystem::path machineFolder; // must not exist, or be an empty folder
    std::optional<std::string> userName; // the profile that becomes HKEY_CURRENT_USER
    bool profilesOnly = false;           // of an image: only the profiles and the hives
};

// What was imported, one line per fact ("Version:   10.0.19045 (win10, Windows 10 Pro)").
struct MachineImportReport {
    std::vector<std::string> lines;
};

// Raises EImportError naming the file or folder at fault; the machine folder is then left as
// it was.
MachineImportReport ImportMachine(const MachineImportOptions& options);

} // namespace platform
