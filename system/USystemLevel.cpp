/*
 * Turns a version record, a native-x64 flag, edition metrics and a token into the process-wide
 * CurrentOS, IsAdmin and IsAdminGroupMember. InitSystemLevel first stores the token and whether
 * the shell has IsUserAnAdmin, because CheckUserIsAdmin and CheckGroupMembership read both. It
 * then builds CurrentOS through ClassifyOS, which picks classify9x or classifyNt by platform id
 * and builds the description from OSNames plus edition suffixes. GetOS initialises on demand from
 * the current machine, and until then both admin flags stay true.
 */
#include "system/USystemLevel.h"

#include <optional>

// Indexed by TOsEnum, so the entries must stay in the enum's order.
const std::array<std::string_view, OsEnumCount> OSNames = {
    "None",          "Windows 95",     "Windows 95 OSR-2", "Windows 98",
    "Windows 98 SE", "Windows ME",     "Windows 9x New",   "Windows NT 3",
    "Windows NT 4",  "Windows 2000",   "Windows XP",       "Windows 2003",
    "Windows Vista", "Windows 2008",   "Windows 7",        "Windows 2008 R2",
    "Windows 8",     "Windows 2012",   "Windows 8.1",      "Windows 2012 R2",
    "Windows 10",    "Windows NT New",
};

TOS CurrentOS;
bool IsAdmin = true;
bool IsAdminGroupMember = true;

namespace {

// The token the start-up facts were taken from; absent before InitSystemLevel.
std::optional<platform::Token> currentToken;
// Set by InitSystemLevel; while it is false, GetOS tries to initialise.
bool systemLevelKnown = false;
// The shell of NT 4 and earlier has no IsUserAnAdmin (it came with Windows 2000).
bool shellHasIsUserAnAdmin = true;

// Example: 4.10 build 2222 is above 2000 but not above 2700, giving osWin98se; 4.90 gives osWinME;
// major 3 gives osNone, and major 5 or more gives osWin9xNew.
TOsEnum classify9x(uint32_t major, uint32_t minor, uint32_t build) {
    if (major < 4)
        return osNone;
    if (major == 4 && minor < 10)
        return build > 1000 ? osWin95osr2 : osWin95;
    if (major == 4 && minor == 10) {
        if (build > 2700)
            return osWinME;
        return build > 2000 ? osWin98se : osWin98;
    }
    if (major == 4 && minor <= 90)
        return osWinME;
    return osWin9xNew;
}

// Under major 5, a minor of 2 or higher is XP on a workstation and 2003 otherwise; majors 7 to 9,
// majors above 10 and unlisted minors of 6 give osWinNtNew.
TOsEnum classifyNt(uint32_t major, uint32_t minor, bool workstation) {
    switch (major) {
    case 0:
    case 1:
    case 2:
    case 3:
        return osWinNtOld;
    case 4:
        return osWinNt4;
    case 5:
        if (minor == 0)
            return osWin2k;
        if (minor == 1)
            return osWinXP;
        return workstation ? osWinXP : osWin2003;
    case 6:
        switch (minor) {
        case 0:
            return workstation ? osWinVista : osWin2008;
        case 1:
            return workstation ? osWin7 : osWin2008r2;
        case 2:
            return workstation ? osWin8 : osWin2012;
        case 3:
            return workstation ? osWin81 : osWin2012r2;
        default:
            return osWinNtNew;
        }
    case 10:
        return osWin10;
    default:
        return osWinNtNew;
    }
}

} // namespace

TOS ClassifyOS(const platform::VersionRecord& record, bool nativeX64,
               const platform::EditionMetrics& metrics) {
    TOS os;
    os.major = record.major;
    os.minor = record.minor;
    // The system's service-pack text field holds at most 128 characters.
    os.spStr = record.csdVersion.substr(0, 128);
    os.win9x = record.platformId == platform::VER_PLATFORM_WIN32_WINDOWS;
    os.winNt = record.platformId == platform::VER_PLATFORM_WIN32_NT;
    // On the 9x platform only the low 16 bits are the build: 0x040A08AE becomes 0x08AE, that is
    // 2222.
    os.build = os.win9x ? (record.build & 0xFFFF) : record.build;

    // A record on neither platform keeps osNone, so its description is just "None".
    if (os.win9x) {
        os.Enum = classify9x(os.major, os.minor, os.build);
        os.win9xEnum = os.Enum;
    } else if (os.winNt) {
        os.Enum =
            classifyNt(os.major, os.minor, record.productType == platform::VER_NT_WORKSTATION);
        os.winNtEnum = os.Enum;
        // The extended version record is always available here, so the number comes from it.
        os.spNo = record.servicePackMajor;
        os.x64 = nativeX64;
    }

    os.description = std::string(OSNames[os.Enum]);
    if (os.winNt) {
        if (metrics.serverR2)
            os.description += " R2";
        if (metrics.tabletPc)
            os.description += " Tablet PC";
        if (metrics.starter)
            os.description += " Starter";
        // Only NT versions ordered before osWinVista get the Media Center suffix.
        if (os.Enum < osWinVista && metrics.mediaCenter)
            os.description += " Media Center";
        if (os.x64)
            os.description += " x64";
        // Example: XP on x64 with "Service Pack 2" gives "Windows XP x64 Service Pack 2".
        if (!os.spStr.empty())
            os.description += " " + os.spStr;
    }
    return os;
}

void InitSystemLevel(const platform::VersionRecord& record, bool nativeX64,
                     const platform::EditionMetrics& metrics, const platform::Token& token) {
    currentToken = token;
    // The token and this flag are set before the admin checks below, which read them; 9x and NT 5
    // or later count as having the shell function.
    shellHasIsUserAnAdmin = !record.isNt() || record.major >= 5;
    CurrentOS = ClassifyOS(record, nativeX64, metrics);
    systemLevelKnown = true;
    if (record.platformId == platform::VER_PLATFORM_WIN32_NT) {
        IsAdmin = CheckUserIsAdmin();
        IsAdminGroupMember = CheckGroupMembership(544);
    } else {
        IsAdmin = true;
        IsAdminGroupMember = true;
    }
}

void InitSystemLevel(const platform::Machine& machine) {
    const platform::VersionProfile& profile = machine.versionProfile();
    InitSystemLevel(machine.versionRecord(), machine.isX64(), profile.metrics, machine.token());
}

TOS GetOS() {
    // An empty description also counts as uninitialised; with no current machine, CurrentOS is
    // returned as it stands, which is osNone by default.
    if (!systemLevelKnown || CurrentOS.description.empty()) {
        if (const platform::Machine* machine = platform::Machine::currentOrNull())
            InitSystemLevel(*machine);
    }
    return CurrentOS;
}

bool CheckUserIsAdmin() {
    // A missing shell function answers true; so does a missing token (nothing initialised).
    return !currentToken || !shellHasIsUserAnAdmin || currentToken->isUserAnAdmin();
}

// With no token, or a non-NT token, every group counts as held; any RID other than 544 answers
// false.
bool CheckGroupMembership(uint32_t rid) {
    if (!currentToken || !currentToken->ntFamily)
        return true;
    // The machine knows one built-in group membership: Administrators.
    if (rid != 544)
        return false;
    return currentToken->isAdminGroupMember();
}
