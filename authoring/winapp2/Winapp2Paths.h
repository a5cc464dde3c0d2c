#pragma once
// Paths and registry keys of Winapp2.ini in the terms of the plug-in engine: the format's
// variables become the engine's path variables (which the engine resolves in every kind of
// line), and its registry roots the root names the engine knows.
#include <string>
#include <string_view>
#include <vector>

struct TranslatedPath {
    std::vector<std::string> paths; // one; two for %ProgramFiles% (both Program Files folders)
    std::string error;              // why the path has no translation; empty when it has one
    bool needsAdmin = false;        // below the Windows or Program Files folders, or the drive
};

// "%LocalAppData%\Foo\" -> "%LOCALAPPDATA%\Foo" (no trailing backslash).
TranslatedPath TranslateWinapp2Path(std::string_view path);

struct TranslatedKey {
    std::string root;     // as action and indicator lines write it: HKCU, HKLM, HKCR, HKEY_USERS
    std::string longRoot; // as protected items write it: HKEY_CURRENT_USER ...
    std::string subkey;   // below the root, never empty
    std::string error;
    bool needsAdmin = false; // any root but HKCU
    bool wildcard = false;   // the subkey holds "*" or "?"
    // The key was "HKU\<any user>\rest": it stands for every user's hive, and root/subkey name
    // the current user's hive (HKCU\rest), the one of them the engine can reach exactly.
    std::string anyUserComponent;
};

TranslatedKey TranslateWinapp2Key(std::string_view key);

// The leading components of a path or key that hold no "*" or "?", joined by "\".
std::string WildcardFreePrefix(std::string_view path, std::size_t& components);
bool HasWildcard(std::string_view text);
// Backslash-separated components, empty ones dropped.
std::vector<std::string> PathComponents(std::string_view path);
