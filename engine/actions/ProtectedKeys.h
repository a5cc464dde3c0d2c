#pragma once
// The protection test of registry keys, for every executor that removes or changes a key or a
// value, alike in real runs and simulations.
//
// A plug-in may name a protected key through another spelling than its protected item does:
// a short or long root, HKEY_USERS\<SID> for HKEY_CURRENT_USER,
// HKEY_LOCAL_MACHINE\SOFTWARE\Classes for HKEY_CLASSES_ROOT, doubled or trailing "\" in the
// path. A key is tested as
// written and in every spelling of its canonical name, each as "<full name>\".
//
// Beneath the executors, RegistryProtectionScope holds the same test as the registry's change
// guard for a run: a change that an executor did not ask about is refused by the registry
// itself (access denied), so that no path around the executors reaches a protected key.
#include "common/StringList.h"

#include <cstdint>
#include <string>
#include <string_view>

class TMagicCleaner;

class TProtectedKeys {
public:
    TProtectedKeys(TMagicCleaner& engine, const TStringList& protectedItems);

    // The key `path` below `root` (as a plug-in line writes them). Raises OnIsProtectedItem on
    // a match.
    bool IsProtected(uint32_t root, std::string_view path);
    // A full key name with its root ("HKEY_CURRENT_USER\Software\X", short roots too).
    bool IsProtectedKeyName(std::string_view fullName);
    // The key of that name or any key below it, as a deletion of the tree would reach them.
    bool IsProtectedTree(std::string_view fullName);

private:
    bool anyProtected(const std::string& written, std::string_view fullName);

    TMagicCleaner& engine_;
    const TStringList& items_;
};

// While it lives, the engine's registry refuses changes to protected keys.
class RegistryProtectionScope {
public:
    RegistryProtectionScope(TMagicCleaner& engine, const TStringList& protectedItems);
    ~RegistryProtectionScope();
    RegistryProtectionScope(const RegistryProtectionScope&) = delete;
    RegistryProtectionScope& operator=(const RegistryProtectionScope&) = delete;

private:
    TMagicCleaner& engine_;
    bool installed_ = false;
};
