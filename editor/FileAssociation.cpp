#include "editor/FileAssociation.h"

#include "common/Utf16.h"
#include "engine/UMagicCleaner.h"
#include "platform/errors/WinError.h"
#include "platform/registry/RegValueData.h"
#include "platform/registry/Registry.h"

#include <string_view>

using namespace platform;

namespace {

constexpr std::string_view FileTypeName = "TralvinePlg";
constexpr std::string_view FileTypeCaption = "Quendrasil Tralvine Plug-In";
constexpr std::string_view SecondVerbCaption = "Öffne mit &Quendrasil Plug-In Editor";
constexpr std::string_view Extension = ".sig";
constexpr std::string_view DefaultIconKey = "TralvinePlg\\DefaultIcon";
constexpr std::string_view ShellKey = "TralvinePlg\\shell";
constexpr std::string_view OpenKey = "TralvinePlg\\shell\\open";
constexpr std::string_view OpenCommandKey = "TralvinePlg\\shell\\open\\command";
constexpr std::string_view SecondVerbKey = "TralvinePlg\\shell\\OpenWithTaskHandler";
constexpr std::string_view SecondVerbCommandKey =
    "TralvinePlg\\shell\\OpenWithTaskHandler\\command";

std::string IconValue(const std::string& programPath) {
    return programPath + ",0";
}

std::string CommandValue(const std::string& programPath) {
    return "\"" + programPath + "\" \"%1\"";
}

// The registry operations below all work on the machine's HKEY_CLASSES_ROOT, with the rights
// of the machine's token.
class ClassesRoot {
public:
    explicit ClassesRoot(Machine& machine) : registry_(machine.registry()) {}

    // Creates or opens the key and sets its default value (REG_SZ, terminating null included).
    void writeDefaultValue(std::string_view key, std::string_view text) {
        RegKey handle;
        uint32_t code = registry_.createKey(HKEY_CLASSES_ROOT, key, KEY_WRITE, handle);
        if (code == ERROR_SUCCESS)
            code = handle.setValue("", REG_SZ, MakeSzData(text));
        handle.close();
        if (code != ERROR_SUCCESS)
            throw EFileAssociationError(code, "Error creating file association:\r\n" +
                                                  std::to_string(code) + " - " +
                                                  SysErrorMessage(code));
    }

    // The default value as text when it is REG_SZ or REG_EXPAND_SZ (not expanded): the data
    // without its terminating null, as size / 2 - 1 characters.
    bool readDefaultValue(std::string_view key, std::string& text) {
        RegKey handle;
        if (registry_.openKey(HKEY_CLASSES_ROOT, key, KEY_QUERY_VALUE, handle) != ERROR_SUCCESS)
            return false;
        uint32_t type = REG_NONE;
        std::string data;
        if (handle.queryValue("", type, data) != ERROR_SUCCESS)
            return false;
        if (type != REG_SZ && type != REG_EXPAND_SZ)
            return false;
        text.clear();
        if (data.size() > 1)
            text = Utf16LeBytesToUtf8(std::string_view(data).substr(0, (data.size() / 2 - 1) * 2));
        return true;
    }

    bool defaultValueEquals(std::string_view key, std::string_view text) {
        std::string value;
        return readDefaultValue(key, value) && value == text;
    }

    bool keyExists(std::string_view key) {
        RegKey handle;
        return registry_.openKey(HKEY_CLASSES_ROOT, key, KEY_QUERY_VALUE, handle) == ERROR_SUCCESS;
    }

    bool getKeyCounts(std::string_view key, uint32_t& subKeys, uint32_t& values) {
        RegKey handle;
        if (registry_.openKey(HKEY_CLASSES_ROOT, key, KEY_QUERY_VALUE, handle) != ERROR_SUCCESS)
            return false;
        RegKeyInfo info;
        if (handle.queryInfo(info) != ERROR_SUCCESS)
            return false;
        subKeys = info.subKeys;
        values = info.values;
        return true;
    }

    uint32_t deleteKey(std::string_view key) { return registry_.deleteKey(HKEY_CLASSES_ROOT, key); }

    uint32_t deleteKeyTree(std::string_view key) {
        return DeleteKeyTree(registry_.root(HKEY_CLASSES_ROOT), key);
    }

    // Deletes the key only when it has neither subkeys nor values (else ERROR_DIR_NOT_EMPTY); a
    // key that cannot be opened or queried answers that error.
    uint32_t deleteKeyIfEmpty(std::string_view key) {
        RegKey handle;
        uint32_t code = registry_.openKey(HKEY_CLASSES_ROOT, key, KEY_QUERY_VALUE, handle);
        if (code != ERROR_SUCCESS)
            return code;
        RegKeyInfo info;
        code = handle.queryInfo(info);
        handle.close();
        if (code != ERROR_SUCCESS)
            return code;
        if (info.subKeys != 0 || info.values != 0)
            return ERROR_DIR_NOT_EMPTY;
        return registry_.deleteKey(HKEY_CLASSES_ROOT, key);
    }

    void deleteDefaultValue(std::string_view key) {
        RegKey handle;
        if (registry_.openKey(HKEY_CLASSES_ROOT, key, KEY_WRITE, handle) == ERROR_SUCCESS)
            handle.deleteValue("");
    }

private:
    // Deletes every subkey it can (an undeletable one is skipped, the next one moves into its
    // index when one is deleted), then the key itself; answers the result of that last step.
    static uint32_t DeleteKeyTree(const RegKey& parent, std::string_view key) {
        RegKey handle;
        if (parent.openKey(key, KEY_ENUMERATE_SUB_KEYS | KEY_QUERY_VALUE, handle) ==
            ERROR_SUCCESS) {
            uint32_t index = 0;
            std::string subKey;
            while (handle.enumKey(index, subKey) == ERROR_SUCCESS) {
                if (DeleteKeyTree(handle, subKey) != ERROR_SUCCESS)
                    ++index;
            }
            handle.close();
        }
        return parent.deleteKey(key);
    }

    Registry& registry_;
};

} // namespace

std::string FileAssociationProgramPath(const Machine& machine) {
    return TMagicCleaner::DefaultOwnPath(machine) + std::string(FileAssociationProgramName);
}

void RegisterFileAssociation(Machine& machine, const std::string& programPath) {
    ClassesRoot classes(machine);
    const std::string command = CommandValue(programPath);
    classes.writeDefaultValue(Extension, FileTypeName);
    classes.writeDefaultValue(FileTypeName, FileTypeCaption);
    classes.writeDefaultValue(DefaultIconKey, IconValue(programPath));
    classes.writeDefaultValue(OpenCommandKey, command);
    classes.writeDefaultValue(SecondVerbKey, SecondVerbCaption);
    classes.writeDefaultValue(SecondVerbCommandKey, command);
    // Windows tells its shell here that associations changed; the machine has no shell that
    // caches them, so there is nobody to notify.
}

void RegisterFileAssociation(Machine& machine) {
    RegisterFileAssociation(machine, FileAssociationProgramPath(machine));
}

void UnregisterFileAssociation(Machine& machine, const std::string& programPath) noexcept {
    try {
        ClassesRoot classes(machine);
        if (!classes.keyExists(FileTypeName) && !classes.keyExists(Extension))
            return;
        const std::string command = CommandValue(programPath);
        if (classes.defaultValueEquals(DefaultIconKey, IconValue(programPath)))
            classes.deleteKeyTree(DefaultIconKey);
        if (classes.defaultValueEquals(OpenCommandKey, command))
            classes.deleteKeyTree(OpenKey);
        if (classes.defaultValueEquals(SecondVerbCommandKey, command))
            classes.deleteKeyTree(SecondVerbKey);
        classes.deleteKeyIfEmpty(ShellKey);
        uint32_t subKeys = 0;
        uint32_t values = 0;
        if (classes.defaultValueEquals(FileTypeName, FileTypeCaption) &&
            classes.getKeyCounts(FileTypeName, subKeys, values) && subKeys == 0 && values < 2)
            classes.deleteKey(FileTypeName);
        if (!classes.keyExists(FileTypeName) && classes.defaultValueEquals(Extension, FileTypeName))
            classes.deleteDefaultValue(Extension);
        classes.deleteKeyIfEmpty(Extension);
    } catch (...) {
        // Unregistration reports nothing: what cannot be removed stays in place.
    }
}

void UnregisterFileAssociation(Machine& machine) noexcept {
    UnregisterFileAssociation(machine, FileAssociationProgramPath(machine));
}
