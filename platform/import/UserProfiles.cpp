/*
 * Lists the user profiles of an offline Windows registry and drive in two passes: first the
 * ProfileList entries with a local account SID, in the order the key enumerates them, then the
 * profile folders under Users and Documents and Settings whose names no earlier profile has,
 * sorted by name and each given a fresh SID. A profile's name is the last component of its folder
 * path, and names match without regard to case throughout. SelectUserProfile then picks one from
 * the list.
 */
#include "platform/import/UserProfiles.h"

#include "common/Text.h"
#include "common/Utf16.h"
#include "platform/import/HostPathLookup.h"
#include "platform/machine/MachineConfig.h"

#include <algorithm>

namespace platform {
namespace {

constexpr const char* kProfileList = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\ProfileList";

std::string StringValue(const RegKey& key, const char* name) {
    uint32_t type = 0;
    std::string data;
    // Missing values and values of other types read as empty text; trailing nulls, the stored
    // terminator, are dropped.
    if (key.queryValue(name, type, data) != 0 || (type != REG_SZ && type != REG_EXPAND_SZ))
        return {};
    std::string text = Utf16LeBytesToUtf8(data);
    while (!text.empty() && text.back() == '\0')
        text.pop_back();
    return text;
}

// "%SystemDrive%\Users\alice" or "C:\Users\alice" as a path below the drive; empty for a
// profile on another drive.
std::string BelowDrive(std::string path) {
    path = ReplaceAllIgnoreCase(path, "%SystemDrive%", "C:");
    // e.g. "%SystemDrive%\Users\alice" becomes "C:\Users\alice" and then "Users\alice";
    // "D:\Users\bob" gives empty text.
    if (path.size() < 3 || !SameTextAscii(path.substr(0, 3), "C:\\"))
        return {};
    return path.substr(3);
}

std::string LastComponent(const std::string& path) {
    const size_t slash = path.find_last_of('\\');
    // e.g. "Users\alice" gives "alice"; a path without a backslash is returned whole.
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool HasUserHive(const std::filesystem::path& folder) {
    return FindIgnoringCase(folder, "NTUSER.DAT").has_value();
}

} // namespace

std::vector<UserProfile> FindUserProfiles(Registry& registry, const std::filesystem::path& drive) {
    std::vector<UserProfile> profiles;
    RegKey list;
    if (registry.openKey(HKEY_LOCAL_MACHINE, kProfileList, KEY_READ, list) == 0) {
        std::string sid;
        for (uint32_t i = 0; list.enumKey(i, sid) == 0; ++i) {
            // Only S-1-5-21- accounts count, and entries with a .bak suffix are skipped.
            if (!StartsTextAscii("S-1-5-21-", sid) || EndsTextAscii(".bak", sid))
                continue;
            RegKey entry;
            if (list.openKey(sid, KEY_READ, entry) != 0)
                continue;
            const std::string below = BelowDrive(StringValue(entry, "ProfileImagePath"));
            if (below.empty())
                continue;
            UserProfile p;
            p.name = LastComponent(below);
            p.sid = sid;
            p.listed = true;
            p.folder = FindIgnoringCase(drive, below);
            // A folder missing on the host leaves folder empty and hasUserHive false, yet the
            // profile is still listed.
            p.hasUserHive = p.folder && HasUserHive(*p.folder);
            profiles.push_back(std::move(p));
        }
    }
    // Profiles only a folder shows, in name order.
    const size_t listed = profiles.size();
    for (const char* top : {"Users", "Documents and Settings"}) {
        const auto parent = FindIgnoringCase(drive, top);
        if (!parent || !std::filesystem::is_directory(*parent))
            continue;
        std::error_code ec;
        for (std::filesystem::directory_iterator it(*parent, ec), last; !ec && it != last;
             it.increment(ec)) {
            if (!it->is_directory() || !HasUserHive(it->path()))
                continue;
            const std::string name = it->path().filename().string();
            bool known = false;
            for (const UserProfile& p : profiles)
                known = known || AnsiSameText(p.name, name);
            if (!known)
                profiles.push_back(UserProfile{name, NewUserSid(), it->path(), false, true});
        }
    }
    std::sort(profiles.begin() + std::ptrdiff_t(listed), profiles.end(),
              [](const UserProfile& a, const UserProfile& b) {
                  return AnsiCompareText(a.name, b.name) < 0;
              });
    return profiles;
}

const UserProfile* SelectUserProfile(const std::vector<UserProfile>& profiles,
                                     const std::optional<std::string>& name) {
    // A requested name has no fallback: no match gives null.
    if (name) {
        for (const UserProfile& p : profiles)
            if (AnsiSameText(p.name, *name))
                return &p;
        return nullptr;
    }
    for (const UserProfile& p : profiles)
        if (p.hasUserHive)
            return &p;
    return profiles.empty() ? nullptr : &profiles.front();
}

} // namespace platform
