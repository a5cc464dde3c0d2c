#pragma once
// machine.ini: the settings of one machine folder.
//
//   [Machine]
//   Profile=win10          version profile the record below came from
//   Version=10.0.19045     major.minor.build of the version record
//   ProductType=1          1 workstation, 2 domain controller, 3 server
//   ServicePack=           service-pack text ("Service Pack 3")
//   X64=1                  native architecture AMD64
//   Layout=vista           folder layout the drive was created with
//   UserName=User
//   UserSid=S-1-5-21-...-1001
//   ComputerName=...
//   Elevated=0             the process token is elevated (full administrator)
//   AdminGroup=1           the user belongs to Administrators (deny-only unless elevated)
//   AnsiCodePage=1252
//   [Drives]
//   C=drive_c              relative to the machine folder, or an absolute host folder
#include "platform/machine/VersionProfile.h"

#include <filesystem>
#include <string>
#include <vector>

namespace platform {

struct DriveSetting {
    char letter = 'C';  // upper case
    std::string folder; // as written in machine.ini
};

struct MachineConfig {
    std::string profile = "win10";
    uint32_t major = 10;
    uint32_t minor = 0;
    uint32_t build = 19045;
    uint8_t productType = VER_NT_WORKSTATION;
    std::string servicePack;
    bool x64 = true;
    FolderLayout layout = FolderLayout::Vista;
    std::string userName = "User";
    std::string userSid;
    std::string computerName = "TRALVINE-PC";
    bool elevated = false;
    bool adminGroup = true;
    int ansiCodePage = 1252;
    std::vector<DriveSetting> drives{{'C', "drive_c"}};

    // Takes the version fields and the architecture from a profile (the layout is left alone).
    void applyProfile(const VersionProfile& p);
    // The profile named by `profile` (the default profile when the name is unknown).
    const VersionProfile& versionProfile() const;
    // The profile's record with this file's numbers, product type and service pack.
    VersionRecord versionRecord() const;
    // "10.0.19045"
    std::string versionText() const;

    // The host folder of a drive setting: relative folders lie under the machine folder.
    static std::filesystem::path DriveHostFolder(const std::filesystem::path& machineFolder,
                                                 const DriveSetting& drive);

    // Raises EMachineError when the file cannot be read or a value is malformed.
    static MachineConfig Read(const std::filesystem::path& file);
    // Writes through a temporary file and a rename, so a crash never leaves half a file.
    void write(const std::filesystem::path& file) const;
};

// A new random user SID of the form S-1-5-21-a-b-c-1001 (the first local account).
std::string NewUserSid();

} // namespace platform
