#pragma once
// The spellings of one registry key. A key can be named through several roots: the user's hive
// is HKEY_CURRENT_USER and HKEY_USERS\<SID>, the classes key HKEY_CLASSES_ROOT and
// HKEY_LOCAL_MACHINE\SOFTWARE\Classes, the current hardware profile HKEY_CURRENT_CONFIG and its
// place below HKEY_LOCAL_MACHINE\SYSTEM; and a path may hold doubled, leading or trailing "\".
// A test that must recognise a key however it was written compares every spelling.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The names of a subkey path: runs of "\" count as one, leading and trailing "\" are dropped.
std::string CollapsedKeyPath(std::string_view subKey);

// The key's full name in its one canonical spelling: the long name of the root that holds it
// in the store (HKEY_LOCAL_MACHINE or HKEY_USERS), then the collapsed path. `userSid` names the
// user of HKEY_CURRENT_USER (empty: .DEFAULT). Empty for a number that is no root.
std::string CanonicalKeyName(uint32_t root, std::string_view subKey, std::string_view userSid);

// Every spelling of a full key name ("HKEY_CURRENT_USER\Software\X", short root names too):
// its canonical name first, then the name through each view root that leads to it. Empty when
// the name starts with no root.
std::vector<std::string> KeyNameSpellings(std::string_view fullName, std::string_view userSid);

} // namespace platform
