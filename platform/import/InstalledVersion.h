#pragma once
// The Windows version of an imported installation, read from its registry: the values of
// HKLM\SOFTWARE\Microsoft\Windows NT\CurrentVersion (CurrentMajorVersionNumber and
// CurrentMinorVersionNumber, else CurrentVersion "6.1"; CurrentBuildNumber or CurrentBuild;
// CSDVersion; InstallationType) and the ProductType of the current control set's
// ProductOptions. The machine's version profile is the known profile nearest to it.
#include "platform/machine/MachineConfig.h"
#include "platform/registry/Registry.h"

#include <string>

namespace platform {

struct InstalledVersion {
    bool found = false; // the CurrentVersion key had a version
    const VersionProfile* profile = nullptr;
    uint32_t major = 0, minor = 0, build = 0;
    uint8_t productType = VER_NT_WORKSTATION;
    std::string servicePack;
    std::string productName;

    // Puts the profile, the layout and the numbers into a machine's settings.
    void applyTo(MachineConfig& config) const;
    // "10.0.19045 (win10, Windows 10 Pro)"
    std::string describe() const;
};

// Without a version in the registry the answer is the default profile, with found false.
InstalledVersion ReadInstalledVersion(Registry& registry);

} // namespace platform
