/*
 * Reads the version values from the imported registry through typed helpers; each helper answers
 * nullopt for a value that is missing or has the wrong type. It then picks the nearest known NT
 * version profile. applyTo() always copies the profile and layout, but copies the numbers only
 * when a profile matched. describe() formats the result for the report.
 */
#include "platform/import/InstalledVersion.h"

#include "common/Text.h"
#include "common/Utf16.h"

namespace platform {
namespace {

constexpr const char* kCurrentVersion = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion";
constexpr const char* kProductOptions = "SYSTEM\\CurrentControlSet\\Control\\ProductOptions";

std::optional<std::string> Text(const RegKey& key, const char* name) {
    uint32_t type = 0;
    std::string data;
    // Only REG_SZ and REG_EXPAND_SZ are accepted. The UTF-16LE data is decoded to UTF-8 and
    // trailing NULs are removed.
    if (key.queryValue(name, type, data) != 0 || (type != REG_SZ && type != REG_EXPAND_SZ))
        return std::nullopt;
    std::string text = Utf16LeBytesToUtf8(data);
    while (!text.empty() && text.back() == '\0')
        text.pop_back();
    return text;
}

std::optional<uint32_t> Dword(const RegKey& key, const char* name) {
    uint32_t type = 0;
    std::string data;
    // The value must be exactly 4 bytes. They are read little-endian, so bytes 0A 00 00 00 give
    // 10.
    if (key.queryValue(name, type, data) != 0 || type != REG_DWORD || data.size() != 4)
        return std::nullopt;
    return uint32_t(uint8_t(data[0])) | uint32_t(uint8_t(data[1])) << 8 |
           uint32_t(uint8_t(data[2])) << 16 | uint32_t(uint8_t(data[3])) << 24;
}

// The profile of the same version and kind with the highest build not above `build`, else the
// lowest build of that version and kind; a version without a profile of its kind takes one of
// the other kind.
const VersionProfile* NearestProfile(uint32_t major, uint32_t minor, uint32_t build, bool server) {
    // The first pass requires the server flag to match. The second pass drops that condition, so a
    // version known only in the other kind still gets a profile.
    for (int pass = 0; pass < 2; ++pass) {
        const VersionProfile* below = nullptr;
        const VersionProfile* above = nullptr;
        for (const VersionProfile& p : VersionProfiles()) {
            if (!p.record.isNt() || p.record.major != major || p.record.minor != minor ||
                (pass == 0 && p.isServer() != server))
                continue;
            // Suppose profiles 7600 and 7601 exist for 6.1. Build 7602 gives 7601 as `below`.
            // Build 7000 has no `below`, so the lowest build above it, 7600, is taken.
            const uint32_t b = p.record.buildNumber();
            if (b <= build && (!below || b > below->record.buildNumber()))
                below = &p;
            if (b > build && (!above || b < above->record.buildNumber()))
                above = &p;
        }
        if (below || above)
            return below ? below : above;
    }
    return nullptr;
}

} // namespace

InstalledVersion ReadInstalledVersion(Registry& registry) {
    InstalledVersion v;
    // Set first, so that every early return still carries a usable profile.
    v.profile = &DefaultVersionProfile();
    RegKey key;
    if (registry.openKey(HKEY_LOCAL_MACHINE, kCurrentVersion, KEY_READ, key) != 0)
        return v;
    auto major = Dword(key, "CurrentMajorVersionNumber");
    auto minor = Dword(key, "CurrentMinorVersionNumber");
    if (!major || !minor) {
        // The fallback parses CurrentVersion: "6.1" gives 6 and 1. Text without a dot leaves `mi`
        // empty and returns the defaults.
        const std::string text = Text(key, "CurrentVersion").value_or("");
        const size_t dot = text.find('.');
        auto ma = TryStrToInt(text.substr(0, dot));
        auto mi = dot == std::string::npos ? std::nullopt : TryStrToInt(text.substr(dot + 1));
        if (!ma || !mi || *ma < 0 || *mi < 0)
            return v;
        major = uint32_t(*ma);
        minor = uint32_t(*mi);
    }
    v.major = *major;
    v.minor = *minor;
    auto build = TryStrToInt(Text(key, "CurrentBuildNumber").value_or(""));
    if (!build)
        build = TryStrToInt(Text(key, "CurrentBuild").value_or(""));
    // A build that is missing, unparsable or not positive becomes 0 here, and the profile's build
    // replaces it below.
    v.build = build && *build > 0 ? uint32_t(*build) : 0;
    v.servicePack = Text(key, "CSDVersion").value_or("");
    v.productName = Text(key, "ProductName").value_or("");
    // InstallationType must be exactly "Server". ProductType is compared without regard to case.
    bool server = Text(key, "InstallationType").value_or("") == "Server";
    RegKey options;
    if (registry.openKey(HKEY_LOCAL_MACHINE, kProductOptions, KEY_READ, options) == 0) {
        const std::string type = Text(options, "ProductType").value_or("");
        if (SameTextAscii(type, "ServerNT"))
            v.productType = VER_NT_SERVER;
        else if (SameTextAscii(type, "LanmanNT"))
            v.productType = VER_NT_DOMAIN_CONTROLLER;
    }
    server = server || v.productType != VER_NT_WORKSTATION;
    // An installation that says "Server" while ProductType still reads as a workstation is
    // recorded as VER_NT_SERVER.
    if (server && v.productType == VER_NT_WORKSTATION)
        v.productType = VER_NT_SERVER;
    // found is set only when an NT profile of this major and minor exists. Otherwise the default
    // profile stays and found remains false.
    if (const VersionProfile* p = NearestProfile(v.major, v.minor, v.build, server)) {
        v.profile = p;
        v.found = true;
    }
    if (v.build == 0)
        v.build = v.profile->record.buildNumber();
    return v;
}

void InstalledVersion::applyTo(MachineConfig& config) const {
    config.applyProfile(*profile);
    config.layout = profile->layout;
    // Without a match the profile's own numbers stand, so the machine matches the default profile.
    if (!found)
        return;
    config.major = major;
    config.minor = minor;
    config.build = build;
    config.productType = productType;
    config.servicePack = servicePack;
}

std::string InstalledVersion::describe() const {
    if (!found)
        return "not found; the machine is " + std::string(profile->name);
    std::string text = std::to_string(major) + "." + std::to_string(minor) + "." +
                       std::to_string(build) + " (" + std::string(profile->name);
    if (!productName.empty())
        text += ", " + productName;
    return text + ")";
}

} // namespace platform
