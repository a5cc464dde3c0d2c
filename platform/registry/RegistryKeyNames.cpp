/*
 * Turns registry key names into their spellings. A path is first collapsed, then joined under the
 * stored root it belongs to, which is HKEY_LOCAL_MACHINE or HKEY_USERS. KeyNameSpellings parses a
 * long or short root name, builds that canonical name, and adds the one view root that leads to
 * it, if there is one. All prefix and root comparisons ignore ASCII case only.
 */
#include "platform/registry/RegistryKeyNames.h"

#include "platform/registry/RegistryTypes.h"

#include <array>
#include <cctype>

namespace platform {

namespace {

// Bytes of 0x80 and above compare exactly, so non-ASCII letters differ by case.
bool SameAscii(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

// Whether `path` is `prefix` or lies below it (ignoring ASCII case); `rest` gets what follows.
bool StartsWithKey(std::string_view path, std::string_view prefix, std::string_view& rest) {
    if (path.size() < prefix.size() || !SameAscii(path.substr(0, prefix.size()), prefix))
        return false;
    if (path.size() == prefix.size()) {
        rest = {};
        return true;
    }
    // The prefix must end at a name boundary: "HKEY_USERS\S-10" does not lie below
    // "HKEY_USERS\S-1" because the next byte is '0', not '\'.
    if (path[prefix.size()] != '\\')
        return false;
    rest = path.substr(prefix.size() + 1);
    return true;
}

std::string Joined(std::string_view head, std::string_view rest) {
    std::string text(head);
    if (!rest.empty()) {
        text += '\\';
        text += rest;
    }
    return text;
}

struct RootName {
    std::string_view longName;
    std::string_view shortName;
    uint32_t root;
};
// The short names the engine's lines use, and "HKU" as many tools write it.
constexpr std::array<RootName, 6> kRootNames{{
    {"HKEY_CURRENT_USER", "HKCU", HKEY_CURRENT_USER},
    {"HKEY_LOCAL_MACHINE", "HKLM", HKEY_LOCAL_MACHINE},
    {"HKEY_CLASSES_ROOT", "HKCR", HKEY_CLASSES_ROOT},
    {"HKEY_CURRENT_CONFIG", "HKCC", HKEY_CURRENT_CONFIG},
    {"HKEY_USERS", "HKUS", HKEY_USERS},
    {"HKEY_USERS", "HKU", HKEY_USERS},
}};

constexpr std::string_view kClasses = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Classes";
constexpr std::string_view kCurrentConfig =
    "HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Hardware Profiles\\Current";

std::string UserHive(std::string_view userSid) {
    return "HKEY_USERS\\" + std::string(userSid.empty() ? ".DEFAULT" : userSid);
}

} // namespace

std::string CollapsedKeyPath(std::string_view subKey) {
    std::string path;
    path.reserve(subKey.size());
    for (const char c : subKey) {
        // A backslash is dropped at the start or after another one: "\\A\\B\" becomes "A\B" once
        // the trailing one is popped.
        if (c == '\\' && (path.empty() || path.back() == '\\'))
            continue;
        path += c;
    }
    if (!path.empty() && path.back() == '\\')
        path.pop_back();
    return path;
}

std::string CanonicalKeyName(uint32_t root, std::string_view subKey, std::string_view userSid) {
    const std::string path = CollapsedKeyPath(subKey);
    switch (root) {
    case HKEY_CURRENT_USER:
        return Joined(UserHive(userSid), path);
    case HKEY_CLASSES_ROOT:
        return Joined(kClasses, path);
    case HKEY_CURRENT_CONFIG:
        return Joined(kCurrentConfig, path);
    case HKEY_LOCAL_MACHINE:
    case HKEY_USERS:
        return Joined(RootKeyLongName(root), path);
    // An unknown root gives an empty name, which callers can tell from every real name.
    default:
        return {};
    }
}

std::vector<std::string> KeyNameSpellings(std::string_view fullName, std::string_view userSid) {
    const std::string collapsed = CollapsedKeyPath(fullName);
    const std::string_view full = collapsed;
    const std::size_t slash = full.find('\\');
    const std::string_view rootText = full.substr(0, slash);
    const std::string_view subKey =
        slash == std::string_view::npos ? std::string_view() : full.substr(slash + 1);
    uint32_t root = 0;
    // The loop does not stop at the first match; the two entries that can both match ("HKUS" and
    // "HKU") name the same root.
    for (const RootName& name : kRootNames) {
        if (SameAscii(rootText, name.longName) || SameAscii(rootText, name.shortName))
            root = name.root;
    }
    // The Windows root handle numbers are nonzero, so 0 means no root name matched.
    if (root == 0)
        return {};
    std::vector<std::string> spellings{CanonicalKeyName(root, subKey, userSid)};
    const std::string_view canonical = spellings.front();
    std::string_view rest;
    // The checks run on the canonical name, so a key written through HKEY_USERS\<SID>, or through
    // HKLM\SOFTWARE\Classes in any case, also gets its view name. For example, with SID S-1,
    // "HKCU\Software\X" gives "HKEY_USERS\S-1\Software\X" and "HKEY_CURRENT_USER\Software\X".
    if (StartsWithKey(canonical, UserHive(userSid), rest))
        spellings.push_back(Joined("HKEY_CURRENT_USER", rest));
    else if (StartsWithKey(canonical, kClasses, rest))
        spellings.push_back(Joined("HKEY_CLASSES_ROOT", rest));
    else if (StartsWithKey(canonical, kCurrentConfig, rest))
        spellings.push_back(Joined("HKEY_CURRENT_CONFIG", rest));
    return spellings;
}

} // namespace platform
