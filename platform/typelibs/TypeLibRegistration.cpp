/*
 * Writes and removes the HKEY_CLASSES_ROOT keys of a type library registration. RegisterTypeLib
 * and UnRegisterTypeLib each open a Registry::Batch and do their work through WriteRegistration or
 * RemoveRegistration. They commit only when every step succeeded; a failed step or an
 * ERegistryStoreError returns TYPE_E_REGISTRYACCESS without committing. LibraryKeyPath,
 * VersionName and SysKindName build the key names, so both directions name the same keys.
 */
#include "platform/typelibs/TypeLibRegistration.h"

#include "common/Text.h"
#include "platform/errors/WinError.h"
#include "platform/registry/RegValueData.h"

#include <cstdio>
#include <string>

namespace platform {

namespace {

std::string Hex(uint32_t value) {
    char text[16];
    // Lower-case hexadecimal without padding: Hex(10) gives "a", so VersionName(2, 10) gives
    // "2.a".
    std::snprintf(text, sizeof text, "%x", value);
    return text;
}

std::string LibraryKeyPath(const Guid& libraryId) {
    return "TypeLib\\" + FormatGuid(libraryId);
}

std::string VersionName(uint16_t major, uint16_t minor) {
    return Hex(major) + "." + Hex(minor);
}

std::string_view SysKindName(SysKind kind) {
    switch (kind) {
    case SYS_WIN16:
        return "win16";
    case SYS_MAC:
        return "mac";
    case SYS_WIN64:
        return "win64";
    case SYS_WIN32:
        break;
    }
    // A value outside the four named kinds also ends here and is written as win32.
    return "win32";
}

std::string FolderOf(std::string_view path) {
    const std::size_t cut = path.find_last_of('\\');
    // Example: C:\libs\a.tlb gives C:\libs; a path with no backslash gives an empty folder.
    return std::string(cut == std::string_view::npos ? std::string_view() : path.substr(0, cut));
}

bool SetDefault(const RegKey& parent, std::string_view subKey, std::string_view text,
                bool* existed = nullptr) {
    RegKey key;
    // The default value is written only when the subkey could be created or opened; existed
    // reports which of the two happened.
    return parent.createKey(subKey, KEY_ALL_ACCESS, key, existed) == ERROR_SUCCESS &&
           key.setValue("", REG_SZ, MakeSzData(text)) == ERROR_SUCCESS;
}

bool WriteRegistration(Registry& registry, const TypeLibAttributes& library,
                       std::string_view fullPath, std::string_view helpDir) {
    RegKey version;
    if (registry.createKey(HKEY_CLASSES_ROOT,
                           LibraryKeyPath(library.guid) + "\\" +
                               VersionName(library.majorVersion, library.minorVersion),
                           KEY_ALL_ACCESS, version) != ERROR_SUCCESS)
        return false;
    const std::string& title = library.docString.empty() ? library.name : library.docString;
    if (version.setValue("", REG_SZ, MakeSzData(title)) != ERROR_SUCCESS)
        return false;
    // Example: lcid 0x409 with SYS_WIN32 gives the subkey 409\win32.
    const std::string platformKey =
        Hex(library.lcid) + "\\" + std::string(SysKindName(library.sysKind));
    if (!SetDefault(version, platformKey, fullPath) ||
        !SetDefault(version, "FLAGS", std::to_string(library.libFlags)))
        return false;
    if (!helpDir.empty())
        return SetDefault(version, "HELPDIR", helpDir);
    // Without a helpDir, HELPDIR is created if needed, and its default is set to the library's
    // folder only when the key is new; an existing HELPDIR keeps its value.
    RegKey help;
    bool existed = false;
    if (version.createKey("HELPDIR", KEY_ALL_ACCESS, help, &existed) != ERROR_SUCCESS)
        return false;
    return existed || help.setValue("", REG_SZ, MakeSzData(FolderOf(fullPath))) == ERROR_SUCCESS;
}

bool HasSubKeys(const RegKey& key) {
    RegKeyInfo info;
    // A key whose info cannot be read counts as having subkeys, so it is kept rather than deleted.
    return key.queryInfo(info) != ERROR_SUCCESS || info.subKeys != 0;
}

// Whether a version key still holds a registration: a subkey other than FLAGS and HELPDIR.
bool HoldsLocales(const RegKey& version) {
    std::string name;
    for (uint32_t i = 0; version.enumKey(i, name) == ERROR_SUCCESS; ++i)
        if (!SameTextAscii(name, "FLAGS") && !SameTextAscii(name, "HELPDIR"))
            return true;
    return false;
}

bool RemoveRegistration(Registry& registry, const std::string& libraryKeyPath,
                        const std::string& versionName, uint32_t lcid, SysKind sysKind) {
    RegKey library;
    RegKey version;
    if (registry.openKey(HKEY_CLASSES_ROOT, libraryKeyPath, KEY_ALL_ACCESS, library) !=
            ERROR_SUCCESS ||
        library.openKey(versionName, KEY_ALL_ACCESS, version) != ERROR_SUCCESS)
        return false;
    const std::string locale = Hex(lcid);
    // Fails when that locale and system kind is not registered, which becomes
    // TYPE_E_REGISTRYACCESS for the caller.
    if (version.deleteKey(locale + "\\" + std::string(SysKindName(sysKind))) != ERROR_SUCCESS)
        return false;
    RegKey localeKey;
    // The locale key goes only with its last system kind: removing win32 keeps 409 while 409\win64
    // remains. The handle is released before the key is deleted.
    if (version.openKey(locale, KEY_READ, localeKey) == ERROR_SUCCESS && !HasSubKeys(localeKey)) {
        localeKey.close();
        if (version.deleteKey(locale) != ERROR_SUCCESS)
            return false;
    }
    // FLAGS and HELPDIR alone do not keep a version; deleteTree removes them with it.
    if (!HoldsLocales(version)) {
        version.close();
        if (library.deleteTree(versionName) != ERROR_SUCCESS)
            return false;
    }
    if (!HasSubKeys(library)) {
        library.close();
        return registry.deleteTree(HKEY_CLASSES_ROOT, libraryKeyPath) == ERROR_SUCCESS;
    }
    return true;
}

} // namespace

int32_t RegisterTypeLib(Registry& registry, const TypeLibAttributes& library,
                        std::string_view fullPath, std::string_view helpDir) {
    try {
        // An early return skips commit, so none of the batch's writes are committed.
        Registry::Batch batch(registry);
        if (!WriteRegistration(registry, library, fullPath, helpDir) ||
            batch.commit() != ERROR_SUCCESS)
            return TYPE_E_REGISTRYACCESS;
        return S_OK;
    } catch (const ERegistryStoreError&) {
        return TYPE_E_REGISTRYACCESS;
    }
}

int32_t UnRegisterTypeLib(Registry& registry, const Guid& libraryId, uint16_t majorVersion,
                          uint16_t minorVersion, uint32_t lcid, SysKind sysKind) {
    try {
        Registry::Batch batch(registry);
        if (!RemoveRegistration(registry, LibraryKeyPath(libraryId),
                                VersionName(majorVersion, minorVersion), lcid, sysKind) ||
            batch.commit() != ERROR_SUCCESS)
            return TYPE_E_REGISTRYACCESS;
        return S_OK;
    } catch (const ERegistryStoreError&) {
        return TYPE_E_REGISTRYACCESS;
    }
}

} // namespace platform
