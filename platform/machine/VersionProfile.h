#pragma once
// The Windows versions a machine can pretend to be. Each profile carries the version record that
// the version functions report, the native architecture, the system metrics that name editions,
// and the generation of shell and folder layout that goes with it.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

enum : uint32_t { VER_PLATFORM_WIN32_WINDOWS = 1, VER_PLATFORM_WIN32_NT = 2 };
enum : uint8_t { VER_NT_WORKSTATION = 1, VER_NT_DOMAIN_CONTROLLER = 2, VER_NT_SERVER = 3 };
enum : uint16_t {
    VER_SUITE_TERMINAL = 0x0010,
    VER_SUITE_SINGLEUSERTS = 0x0100,
    VER_SUITE_PERSONAL = 0x0200,
};

// What RtlGetVersion / GetVersionEx fill in (OSVERSIONINFOEX).
struct VersionRecord {
    uint32_t platformId = VER_PLATFORM_WIN32_NT;
    uint32_t major = 0;
    uint32_t minor = 0;
    // As the system reports it: on the 9x family the high word repeats major and minor.
    uint32_t build = 0;
    std::string csdVersion; // "Service Pack 3", " A " on 98 SE, empty when none
    uint16_t servicePackMajor = 0;
    uint16_t servicePackMinor = 0;
    uint16_t suiteMask = 0;
    uint8_t productType = VER_NT_WORKSTATION;

    bool isNt() const { return platformId == VER_PLATFORM_WIN32_NT; }
    // The build number without the 9x family's version bits.
    uint32_t buildNumber() const { return isNt() ? build : (build & 0xFFFF); }
};

// GetSystemMetrics indices that tell editions apart.
enum SystemMetric : int {
    SM_TABLETPC = 86,
    SM_MEDIACENTER = 87,
    SM_STARTER = 88,
    SM_SERVERR2 = 89,
};

struct EditionMetrics {
    int tabletPc = 0;
    int mediaCenter = 0;
    int starter = 0;
    int serverR2 = 0;
    int value(int metric) const;
};

// The shell generation decides which special folders exist (a folder number the shell of that
// generation did not know is "not supported").
enum class ShellLevel { Win95, Win98, Win2000, WinXP, Vista };

// The folder layout a machine is created with. It stays when the version changes later, so
// that files already on the machine keep their places.
enum class FolderLayout {
    Win9x,   // C:\WINDOWS holds the user's folders; no profiles
    Nt4,     // C:\WINNT\Profiles\<user>
    Win2000, // C:\Documents and Settings\<user>, C:\WINNT
    WinXP,   // C:\Documents and Settings\<user>, C:\WINDOWS
    Vista,   // C:\Users\<user>\AppData\..., C:\ProgramData, C:\Users\Public
};
std::string_view FolderLayoutName(FolderLayout layout);
bool FolderLayoutFromName(std::string_view name, FolderLayout& layout);

struct VersionProfile {
    std::string_view name;           // "win10", as written on the command line
    std::string_view productName;    // the ProductName registry value
    std::string_view editionId;      // EditionID (empty before Vista)
    std::string_view displayVersion; // DisplayVersion / release name (empty where none)
    VersionRecord record;
    bool x64 = false;
    EditionMetrics metrics;
    ShellLevel shell = ShellLevel::Vista;
    FolderLayout layout = FolderLayout::Vista;

    bool isServer() const { return record.productType != VER_NT_WORKSTATION; }
    // The CurrentVersion registry text: "6.1"; 8.1 and later all say "6.3".
    std::string currentVersionText() const;
};

const std::vector<VersionProfile>& VersionProfiles();
// The profile of that name (compared ignoring ASCII case), or null.
const VersionProfile* FindVersionProfile(std::string_view name);
const VersionProfile& DefaultVersionProfile(); // win10

} // namespace platform
