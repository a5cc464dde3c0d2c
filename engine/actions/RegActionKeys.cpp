// The registry executor's operations: deleting a key tree around protected subkeys, deleting
// values by key-name and value-name masks, writing one value.
#include "common/Text.h"
#include "engine/UMagicCleaner.h"
#include "engine/actions/ProtectedKeys.h"
#include "engine/actions/RegAction.h"
#include "platform/registry/RegValueData.h"
#include "platform/registry/RegistryWrapper.h"
#include "system/QZBaseUtils.h"

#include <optional>

using namespace platform;

bool DeleteRegKeyTree(TMagicCleaner& engine, const TStringList& protectedItems, uint32_t root,
                      std::string path) {
    // A leading backslash is dropped so that the subkey paths built below as path + "\" + name
    // keep one separator.
    if (path.starts_with('\\'))
        path.erase(0, 1);
    Registry& registry = engine.Machine().registry();
    TProtectedKeys protectedKeys(engine, protectedItems);
    {
        RegKey key;
        // The key is opened in its own block so that it is closed again before the key is reopened
        // below.
        if (registry.openKey(root, path, KEY_ALL_ACCESS, key) != ERROR_SUCCESS)
            return false;
        RegKeyInfo info;
        if (key.queryInfo(info) != ERROR_SUCCESS)
            return false;
        // From the last subkey to the first, so that a deletion moves no subkey still to come.
        for (uint32_t index = info.subKeys; index-- > 0;) {
            std::string name;
            if (key.enumKey(index, name) != ERROR_SUCCESS)
                return false;
            // A protected subkey is skipped together with its whole subtree.
            if (protectedKeys.IsProtected(root, path + "\\" + name))
                continue;
            // The first failure stops the loop, so the subkeys not yet reached are left in place.
            if (!DeleteRegKeyTree(engine, protectedItems, root, path + "\\" + name))
                return false;
        }
    }
    // A protected key keeps itself, but the unprotected subkeys below it have already been
    // deleted.
    if (protectedKeys.IsProtected(root, path))
        return true;
    RegKey key;
    if (registry.openKey(root, path, KEY_READ, key) != ERROR_SUCCESS)
        return false;
    RegKeyInfo info;
    // If the key's info cannot be read, the key is treated as if subkeys remain and it is kept.
    // For example, key A with a protected subkey B and an unprotected subkey C: C is deleted, A
    // still holds B, and the call answers true.
    const bool subKeysRemain = key.queryInfo(info) != ERROR_SUCCESS || info.subKeys > 0;
    key.close();
    // The deletion is logged even when the key is then kept for its protected subkeys.
    engine.DoLog("Aktion Registry: Löschen " + path);
    if (subKeysRemain)
        return true; // protected subkeys keep their parents
    return registry.deleteKey(root, path) == ERROR_SUCCESS;
}

bool DeleteRegValues(TMagicCleaner& engine, const TStringList& protectedItems, uint32_t root,
                     const std::string& keySpec, const std::string& mask) {
    // The key spec is split at its last backslash: "Software\App*" gives parent "Software\" and
    // key mask "app*". Without a backslash the parent is empty and the mask applies to the keys
    // directly below the root.
    const std::size_t cut = keySpec.rfind('\\');
    const std::string parent =
        cut == std::string::npos ? std::string() : keySpec.substr(0, cut + 1);
    const std::string keyMask =
        AnsiLowerCase(cut == std::string::npos ? keySpec : keySpec.substr(cut + 1));
    const std::string valueMask = AnsiLowerCase(mask);

    RegistryWrapper reg(engine.Machine().registry());
    reg.SetRootKey(root);
    // A parent that cannot be opened has nothing to delete and counts as success.
    if (!reg.OpenKeyReadOnly("\\" + parent))
        return true;
    TStringList keys;
    reg.GetKeyNames(keys);
    TStringList values;
    TProtectedKeys protectedKeys(engine, protectedItems);
    for (const auto& key : keys) {
        // Both the key names and the masks are lowercased, so matching ignores case.
        if (!MatchesMask(AnsiLowerCase(key.text), keyMask))
            continue;
        if (protectedKeys.IsProtected(root, parent + key.text)) {
            engine.DoTrace("Aktion Registry: Protected Item " + RootKeyName(root) + "\\" + parent +
                           key.text + "\\");
            continue;
        }
        // A matched key that cannot be opened is skipped without a message. The path starts with
        // "\", so each key is opened from the root regardless of the last key opened.
        if (!reg.OpenKey("\\" + parent + key.text + "\\", false))
            continue;
        reg.GetValueNames(values);
        for (const auto& value : values) {
            // The mask "*" takes every value without testing it.
            if (mask != "*" && !MatchesMask(AnsiLowerCase(value.text), valueMask))
                continue;
            engine.DoLog("Aktion Registry: Löschen " + value.text);
            // The result of a single deletion is not checked, so the function answers true once
            // the parent has been opened.
            reg.DeleteValue(value.text);
        }
    }
    return true;
}

bool SetRegValue(TMagicCleaner& engine, uint32_t root, const std::string& key, std::string name,
                 const std::string& value, const std::string& kind) {
    RegKey target;
    // An existing key is opened and a missing one is created. The key may therefore be created
    // even when the value below is rejected.
    if (engine.Machine().registry().createKey(root, key, KEY_ALL_ACCESS, target) != ERROR_SUCCESS)
        return false;
    // "standard" and "default", in any ASCII case, name the key's unnamed default value.
    if (SameTextAscii(name, "standard") || SameTextAscii(name, "default"))
        name.clear();

    enum class Kind { None, String, Integer, Boolean } recognized = Kind::None;
    const std::string lowered = LowerCaseAscii(kind);
    // The number is parsed once and is used by both the "n" and the "b" kinds.
    const std::optional<int32_t> number = TryStrToInt(value);
    if (lowered == "s") {
        engine.DoTrace("RegSetValue: Valuekind String recognized");
        recognized = Kind::String;
    } else if (lowered == "n") {
        if (number) {
            engine.DoTrace("RegSetValue: Valuekind Integer recognized");
            recognized = Kind::Integer;
        } else {
            engine.DoTrace("RegSetValue: error, parameter is not a number" + value);
        }
    } else if (lowered == "b") {
        // An empty optional equals neither 0 nor 1, so text that is not a number falls through to
        // the error.
        if (number == 0) {
            engine.DoTrace("RegSetValue: Valuekind recognized as FALSE");
            recognized = Kind::Boolean;
        } else if (number == 1) {
            engine.DoTrace("RegSetValue: Valuekind recognized as TRUE");
            recognized = Kind::Boolean;
        } else {
            engine.DoError("RegSetValue: Valuekind error, parameter is not a Bool (0 or 1)" +
                           value);
        }
    } else {
        engine.DoError("RegSetValue: Valuekind error, not a valid type in parameter 4 (s|n|b)" +
                       kind + "<--->" + value);
    }

    // REG_DWORD is kept for the Integer and Boolean kinds; only String changes the type.
    uint32_t type = REG_DWORD;
    std::string data;
    switch (recognized) {
    case Kind::String:
        engine.DoLog("Aktion Registry: Schreibe " + value);
        type = REG_SZ;
        data = MakeSzData(value);
        break;
    case Kind::Boolean:
        engine.DoLog("Aktion Registry: Schreibe BOOL");
        data = MakeDwordData(static_cast<uint32_t>(*number));
        break;
    case Kind::Integer:
        engine.DoLog("Aktion Registry: Schreibe Wert " + std::to_string(*number));
        // A negative number converts modulo 2^32, so -1 is stored as 0xFFFFFFFF.
        data = MakeDwordData(static_cast<uint32_t>(*number));
        break;
    case Kind::None:
        // An unrecognised kind writes nothing and answers false. Every error branch above ends
        // here.
        engine.DoError("Aktion Registry: error unknown type" + kind);
        return false;
    }
    // A failed write raises ERegistryException instead of answering false.
    if (target.setValue(name, type, data) != ERROR_SUCCESS)
        throw ERegistryException("Failed to set data for '" + name + "'");
    return true;
}
