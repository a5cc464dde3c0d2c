/*
 * Builds the fixed table of Windows versions a machine can be given and answers lookups on it.
 * BuildProfiles fills each entry through Make9x or MakeNt, which set the version record the way
 * each family reports it. VersionProfiles builds that table once on first use and hands out the
 * same vector afterwards, so pointers from FindVersionProfile stay valid. Profile names and folder
 * layout names are matched ignoring ASCII case, and one table serves layout names in both
 * directions.
 */
#include "platform/machine/VersionProfile.h"

#include "common/Text.h"

namespace platform {

// Maps a GetSystemMetrics index to the stored edition value, and any other index answers 0.
// BuildProfiles never sets metrics, so every built profile answers 0 for all four indices.
int EditionMetrics::value(int metric) const {
    switch (metric) {
    case SM_TABLETPC:
        return tabletPc;
    case SM_MEDIACENTER:
        return mediaCenter;
    case SM_STARTER:
        return starter;
    case SM_SERVERR2:
        return serverR2;
    default:
        return 0;
    }
}

namespace {

struct LayoutName {
    FolderLayout layout;
    std::string_view name;
};
// FolderLayoutName and FolderLayoutFromName both read this one table, so a name written out reads
// back as the same layout.
constexpr LayoutName kLayoutNames[] = {
    {FolderLayout::Win9x, "win9x"},     {FolderLayout::Nt4, "nt4"},
    {FolderLayout::Win2000, "win2000"}, {FolderLayout::WinXP, "winxp"},
    {FolderLayout::Vista, "vista"},
};

// The 9x family reports major and minor again in the high word of the build number.
constexpr uint32_t Build9x(uint32_t major, uint32_t minor, uint32_t build) {
    // Example for 98: major 4, minor 10 and build 1998 give 0x04000000 | 0x000A0000 | 0x07CE =
    // 0x040A07CE. buildNumber() masks the low word back to 1998. A build above 0xFFFF would spill
    // into the minor bits.
    return (major << 24) | (minor << 16) | build;
}

// Every 9x entry reports major 4 and the Win9x folder layout. Its service pack, suite mask,
// edition and x64 stay at their defaults.
VersionProfile Make9x(std::string_view name, std::string_view product, uint32_t minor,
                      uint32_t build, std::string csd, ShellLevel shell) {
    VersionProfile p;
    p.name = name;
    p.productName = product;
    p.record.platformId = VER_PLATFORM_WIN32_WINDOWS;
    p.record.major = 4;
    p.record.minor = minor;
    p.record.build = Build9x(4, minor, build);
    p.record.csdVersion = std::move(csd);
    p.record.productType = 0; // the 9x family has no extended record
    p.shell = shell;
    p.layout = FolderLayout::Win9x;
    return p;
}

struct NtVersion {
    uint32_t major, minor, build;
    uint16_t servicePack;
};

VersionProfile MakeNt(std::string_view name, std::string_view product, std::string_view edition,
                      NtVersion v, uint8_t productType, bool x64, ShellLevel shell,
                      FolderLayout layout) {
    VersionProfile p;
    p.name = name;
    p.productName = product;
    p.editionId = edition;
    p.record.platformId = VER_PLATFORM_WIN32_NT;
    p.record.major = v.major;
    p.record.minor = v.minor;
    p.record.build = v.build;
    p.record.servicePackMajor = v.servicePack;
    // A zero service pack leaves csdVersion empty, while 3 becomes "Service Pack 3".
    // servicePackMinor stays 0 either way.
    if (v.servicePack != 0)
        p.record.csdVersion = "Service Pack " + std::to_string(v.servicePack);
    p.record.productType = productType;
    // Workstations get only the single-user terminal bit (0x0100). Servers also get the terminal
    // bit, giving 0x0110.
    p.record.suiteMask = productType == VER_NT_WORKSTATION
                             ? VER_SUITE_SINGLEUSERTS
                             : VER_SUITE_TERMINAL | VER_SUITE_SINGLEUSERTS;
    p.x64 = x64;
    p.shell = shell;
    p.layout = layout;
    return p;
}

// FindVersionProfile returns the first match, so the names here must stay distinct for each to be
// reachable.
std::vector<VersionProfile> BuildProfiles() {
    constexpr uint8_t kWs = VER_NT_WORKSTATION;
    constexpr uint8_t kSrv = VER_NT_SERVER;
    using L = FolderLayout;
    using S = ShellLevel;
    std::vector<VersionProfile> all;
    all.push_back(Make9x("win95", "Microsoft Windows 95", 0, 950, "", S::Win95));
    all.push_back(Make9x("win98", "Microsoft Windows 98", 10, 1998, "", S::Win98));
    all.push_back(Make9x("win98se", "Microsoft Windows 98", 10, 2222, " A ", S::Win98));
    all.push_back(Make9x("winme", "Microsoft Windows ME", 90, 3000, "", S::Win2000));
    all.push_back(
        MakeNt("nt4", "Microsoft Windows NT", "", {4, 0, 1381, 6}, kWs, false, S::Win98, L::Nt4));
    all.push_back(MakeNt("win2000", "Microsoft Windows 2000", "", {5, 0, 2195, 4}, kWs, false,
                         S::Win2000, L::Win2000));
    all.push_back(MakeNt("winxp", "Microsoft Windows XP", "", {5, 1, 2600, 3}, kWs, false, S::WinXP,
                         L::WinXP));
    all.push_back(MakeNt("win2003", "Microsoft Windows Server 2003", "", {5, 2, 3790, 2}, kSrv,
                         true, S::WinXP, L::WinXP));
    all.push_back(MakeNt("vista", "Windows Vista (TM) Business", "Business", {6, 0, 6002, 2}, kWs,
                         true, S::Vista, L::Vista));
    all.push_back(MakeNt("win2008", "Windows Server (R) 2008 Standard", "ServerStandard",
                         {6, 0, 6002, 2}, kSrv, true, S::Vista, L::Vista));
    all.push_back(MakeNt("win7", "Windows 7 Professional", "Professional", {6, 1, 7601, 1}, kWs,
                         true, S::Vista, L::Vista));
    all.push_back(MakeNt("win2008r2", "Windows Server 2008 R2 Standard", "ServerStandard",
                         {6, 1, 7601, 1}, kSrv, true, S::Vista, L::Vista));
    all.push_back(MakeNt("win8", "Windows 8 Pro", "Professional", {6, 2, 9200, 0}, kWs, true,
                         S::Vista, L::Vista));
    all.push_back(MakeNt("win2012", "Windows Server 2012 Standard", "ServerStandard",
                         {6, 2, 9200, 0}, kSrv, true, S::Vista, L::Vista));
    all.push_back(MakeNt("win81", "Windows 8.1 Pro", "Professional", {6, 3, 9600, 0}, kWs, true,
                         S::Vista, L::Vista));
    all.push_back(MakeNt("win2012r2", "Windows Server 2012 R2 Standard", "ServerStandard",
                         {6, 3, 9600, 0}, kSrv, true, S::Vista, L::Vista));
    all.push_back(MakeNt("win10", "Windows 10 Pro", "Professional", {10, 0, 19045, 0}, kWs, true,
                         S::Vista, L::Vista));
    // all.back() is the entry just pushed, so displayVersion must be set right after that
    // push_back.
    all.back().displayVersion = "22H2";
    // Windows 11 still writes "Windows 10 Pro" into ProductName; only the build tells them apart.
    all.push_back(MakeNt("win11", "Windows 10 Pro", "Professional", {10, 0, 22631, 0}, kWs, true,
                         S::Vista, L::Vista));
    all.back().displayVersion = "23H2";
    return all;
}

} // namespace

std::string_view FolderLayoutName(FolderLayout layout) {
    for (const auto& entry : kLayoutNames)
        if (entry.layout == layout)
            return entry.name;
    // Fallback for a value that kLayoutNames does not list.
    return "vista";
}

// On no match, layout is left untouched and false is returned, so the caller keeps its prior
// value.
bool FolderLayoutFromName(std::string_view name, FolderLayout& layout) {
    for (const auto& entry : kLayoutNames) {
        if (SameTextAscii(entry.name, name)) {
            layout = entry.layout;
            return true;
        }
    }
    return false;
}

std::string VersionProfile::currentVersionText() const {
    // Since 8.1 the registry keeps "6.3" for compatibility; the real numbers are elsewhere.
    if (record.isNt() && (record.major > 6 || (record.major == 6 && record.minor >= 3)))
        return "6.3";
    // Example: win7 (6.1) gives "6.1", win98 (4.10) gives "4.10", and win10 (10.0) takes the
    // branch above and gives "6.3".
    return std::to_string(record.major) + "." + std::to_string(record.minor);
}

const std::vector<VersionProfile>& VersionProfiles() {
    // Built on the first call only, with initialization of a function-local static guarded by the
    // language. It is never modified afterwards, so references and pointers into it stay valid for
    // the program's life.
    static const std::vector<VersionProfile> all = BuildProfiles();
    return all;
}

const VersionProfile* FindVersionProfile(std::string_view name) {
    for (const auto& profile : VersionProfiles())
        if (SameTextAscii(profile.name, name))
            return &profile;
    return nullptr;
}

const VersionProfile& DefaultVersionProfile() {
    // Relies on BuildProfiles keeping a profile named "win10", since the result of the lookup is
    // dereferenced without a check.
    return *FindVersionProfile("win10");
}

} // namespace platform
