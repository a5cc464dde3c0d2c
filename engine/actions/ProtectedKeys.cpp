/*
 * Tests registry keys against protected items, each check trying the key as written and then every
 * spelling of its canonical name from KeyNameSpellings, each with a trailing backslash.
 * IsProtected and IsProtectedKeyName build the written form and pass it to anyProtected;
 * IsProtectedTree also opens the key read-only and repeats the test for every subkey, depth first.
 * RegistryProtectionScope installs the key-name test as the registry's change guard while it
 * lives. That guard holds references to the engine and the item list, so both must outlive the
 * scope.
 */
#include "engine/actions/ProtectedKeys.h"

#include "common/Text.h"
#include "engine/UMagicCleaner.h"
#include "platform/errors/WinError.h"
#include "platform/registry/Registry.h"
#include "platform/registry/RegistryKeyNames.h"
#include "system/QZBaseUtils.h"

TProtectedKeys::TProtectedKeys(TMagicCleaner& engine, const TStringList& protectedItems)
    : engine_(engine), items_(protectedItems) {}

bool TProtectedKeys::anyProtected(const std::string& written, std::string_view fullName) {
    if (!written.empty() && engine_.IsProtected(written, items_))
        return true;
    const std::string& userSid = engine_.Machine().registry().identity().userSid;
    for (const std::string& spelling : platform::KeyNameSpellings(fullName, userSid)) {
        const std::string text = spelling + "\\";
        // A spelling that equals the written form, ignoring case, was already tested above and is
        // skipped here, so a single match is reported once.
        if (!AnsiSameText(text, written) && engine_.IsProtected(text, items_))
            return true;
    }
    return false;
}

bool TProtectedKeys::IsProtected(uint32_t root, std::string_view path) {
    if (items_.Count() == 0)
        return false;
    const std::string rootName = RootKeyName(root);
    // An unknown root has no name, so nothing can match it and the key counts as unprotected.
    if (rootName.empty())
        return false;
    // Root HKEY_CURRENT_USER with path "Software\X" gives the written form
    // "HKEY_CURRENT_USER\Software\X\".
    return anyProtected(rootName + "\\" + std::string(path) + "\\",
                        rootName + "\\" + std::string(path));
}

bool TProtectedKeys::IsProtectedKeyName(std::string_view fullName) {
    if (items_.Count() == 0)
        return false;
    return anyProtected(std::string(fullName) + "\\", fullName);
}

bool TProtectedKeys::IsProtectedTree(std::string_view fullName) {
    if (items_.Count() == 0)
        return false;
    if (IsProtectedKeyName(fullName))
        return true;
    // Doubled and trailing backslashes are removed, so the text before the first backslash is the
    // root. "HKCU\\Software\" becomes "HKCU\Software", with root "HKCU" and path "Software".
    const std::string collapsed = platform::CollapsedKeyPath(fullName);
    const std::size_t slash = collapsed.find('\\');
    const uint32_t root = RootKeyFromName(collapsed.substr(0, slash));
    if (root == UnknownRootKey)
        return false;
    platform::RegKey key;
    const std::string path =
        slash == std::string::npos ? std::string() : collapsed.substr(slash + 1);
    // A key that cannot be opened has no subkeys to search, so only the name test above decides.
    if (engine_.Machine().registry().openKey(root, path, platform::KEY_READ, key) !=
        platform::ERROR_SUCCESS)
        return false;
    std::string name;
    // Subkeys are enumerated by index until the registry stops answering with success. Each one is
    // tested with its own subtree, so the recursion goes as deep as the tree.
    for (uint32_t index = 0; key.enumKey(index, name) == platform::ERROR_SUCCESS; ++index) {
        if (IsProtectedTree(collapsed + "\\" + name))
            return true;
    }
    return false;
}

RegistryProtectionScope::RegistryProtectionScope(TMagicCleaner& engine,
                                                 const TStringList& protectedItems)
    : engine_(engine) {
    // With no protected items no guard is installed, and installed_ stays false so the destructor
    // leaves the registry's guard untouched.
    if (protectedItems.Count() == 0)
        return;
    engine.Machine().registry().setChangeGuard(
        [&engine, &protectedItems](std::string_view keyName) {
            // The guard answers true to allow a change. Each call builds a fresh TProtectedKeys.
            return !TProtectedKeys(engine, protectedItems).IsProtectedKeyName(keyName);
        });
    installed_ = true;
}

RegistryProtectionScope::~RegistryProtectionScope() {
    // An empty function removes the guard.
    if (installed_)
        engine_.Machine().registry().setChangeGuard({});
}
