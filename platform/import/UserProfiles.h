#pragma once
// The user profiles of an imported installation: every user account (S-1-5-21-...) that
// HKLM\SOFTWARE\Microsoft\Windows NT\CurrentVersion\ProfileList names with its
// ProfileImagePath, and every folder Users\NAME (or Documents and Settings\NAME) holding an
// NTUSER.DAT that the list lacks; such a profile gets a SID of its own.
#include "platform/registry/Registry.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace platform {

struct UserProfile {
    std::string name; // the profile folder's name, which the machine's user is called
    std::string sid;
    std::optional<std::filesystem::path> folder; // on the host, when it exists
    bool listed = false;                         // ProfileList names it
    bool hasUserHive = false;                    // the folder holds an NTUSER.DAT
};

// `drive` is the host folder of C:.
std::vector<UserProfile> FindUserProfiles(Registry& registry, const std::filesystem::path& drive);

// The profile `name` asks for (compared without regard to case); without a name, the first
// profile that has a user hive, else the first one. Null when there is none.
const UserProfile* SelectUserProfile(const std::vector<UserProfile>& profiles,
                                     const std::optional<std::string>& name);

} // namespace platform
