// The registry executor: delkey, delvalue and setvalue, with the rights check, protected keys,
// simulation and the backup before a deletion.
#include "engine/actions/RegAction.h"

#include "common/Text.h"
#include "engine/UMagicCleaner.h"
#include "engine/actions/BackupFileName.h"
#include "engine/actions/ProtectedKeys.h"
#include "platform/registry/RegistryKeyNames.h"
#include "system/QZBaseUtils.h"
#include "system/USystemLevel.h"

#include <exception>

namespace {

struct RegLine {
    TStringList params; // the fields after the type keyword
    uint32_t root = UnknownRootKey;
    std::string protectedPath; // "<long root name>\<key path>\"
    std::string keyPath;       // the key path with one "\" between names, none around them
    int count() const { return params.Count(); }
    const std::string& operator[](int index) const { return params[index]; }
};

// Saves the key as a .reg file before a deletion when backups are on and the backup folder
// exists: the key the deletion works on (for a key-name mask, the parent that holds every key
// it matches). A key is deleted only when its backup was written: on a failure the error is
// reported and the answer is false.
bool BackUpKey(TMagicCleaner& engine, const RegLine& reg, const std::string& keyPath) {
    if (!engine.BackupRegistryKeys() ||
        !engine.Machine().files().directoryExists(engine.BackupPath()))
        return true;
    const std::string actionName = engine.CurrentAction() ? engine.CurrentAction()->ActionName : "";
    const std::string file = BackupFileName(engine.BackupPath(), actionName);
    std::string failure;
    bool written = false;
    try {
        written = ExportRegistryBackup(engine, reg.root, keyPath, file, &failure);
    } catch (const std::exception& error) {
        failure = error.what();
    }
    if (!written)
        engine.DoError("Aktion Registry: " + failure);
    return written;
}

// The start both deletions share: in Report mode a protected key is traced and nothing else
// happens; a protected key is left alone. Answers whether the branch goes on to delete.
bool GoesOnToDelete(TMagicCleaner& engine, const RegLine& reg, TStringList& protectedItems) {
    const bool isProtected = TProtectedKeys(engine, protectedItems).IsProtected(reg.root, reg[2]);
    if (engine.Report() && isProtected)
        engine.DoTrace("Aktion Registry: Protected Item " + reg.protectedPath);
    return !engine.Report() && !isProtected;
}

bool DeleteKey(TMagicCleaner& engine, const RegLine& reg, TStringList& protectedItems) {
    engine.DoTrace("Aktion Registry: type DELKEY");
    try {
        if (!GoesOnToDelete(engine, reg, protectedItems))
            return true;
        if (!BackUpKey(engine, reg, reg.keyPath))
            return false;
        return DeleteRegKeyTree(engine, protectedItems, reg.root, reg.keyPath);
    } catch (const std::exception&) {
        engine.DoError("Aktion Registry: RegDeleteKey exception " + reg[1] + " " + reg[2]);
        return false;
    }
}

bool DeleteValues(TMagicCleaner& engine, const RegLine& reg, TStringList& protectedItems) {
    engine.DoTrace("Aktion Registry: type DELVALUE");
    if (reg.count() != 4)
        engine.DoError("Aktion Registry: DELVALUE not enough params " +
                       std::to_string(reg.count()));
    try {
        if (!GoesOnToDelete(engine, reg, protectedItems))
            return true;
        if (reg.count() < 4)
            return false; // no value mask: nothing is backed up or deleted
        const std::size_t cut = reg.keyPath.rfind('\\');
        const std::string keyName =
            cut == std::string::npos ? reg.keyPath : reg.keyPath.substr(cut + 1);
        const bool keyMask = keyName.find_first_of("*?") != std::string::npos;
        const std::string backedUp = !keyMask                   ? reg.keyPath
                                     : cut == std::string::npos ? std::string()
                                                                : reg.keyPath.substr(0, cut);
        if (backedUp.empty() && keyMask) {
            engine.DoError("Aktion Registry: error a key mask directly below the root " + reg[1]);
            return false;
        }
        if (!BackUpKey(engine, reg, backedUp))
            return false;
        return DeleteRegValues(engine, protectedItems, reg.root, reg.keyPath, reg[3]);
    } catch (const std::exception&) {
        engine.DoError("Aktion Registry: DELVALUE exception " + reg[1] + " " + reg[2] + " " +
                       (reg.count() > 3 ? reg[3] : std::string()));
        return false;
    }
}

bool SetValue(TMagicCleaner& engine, const RegLine& reg, TStringList& protectedItems) {
    engine.DoTrace("Aktion Registry: type SETVALUE");
    if (reg.count() != 6)
        engine.DoError("Aktion Registry: SETVALUE wrong number of params " +
                       std::to_string(reg.count()));
    // A protected key keeps its values: it is skipped in every mode.
    if (TProtectedKeys(engine, protectedItems).IsProtected(reg.root, reg[2])) {
        engine.DoTrace("Aktion Registry: Protected Item " + reg.protectedPath);
        return true;
    }
    if (engine.Report())
        return true;
    if (reg.count() < 6)
        return false; // no kind or no value: nothing is written
    try {
        return SetRegValue(engine, reg.root, reg.keyPath, reg[3], reg[5], reg[4]);
    } catch (const std::exception&) {
        engine.DoError("Aktion Registry: SETVALUE exception " + reg[1] + " " + reg[2] + " " +
                       reg[3] + " " + reg[4] + " " + reg[5]);
        return false;
    }
}

} // namespace

bool ExecuteRegAction(TMagicCleaner& engine, const std::string& line, TStringList& protectedItems) {
    engine.DoTrace("Aktion Registry: Start");
    RegLine reg;
    reg.params = SplitText(line, "|", true);
    if (reg.params.Count() > 0)
        reg.params.Delete(0);
    if (reg.count() < 3) {
        engine.DoError("Aktion Registry: error not enough params");
        return false;
    }
    const std::string type = LowerCaseAscii(reg[0]);
    reg.root = RootKeyFromName(reg[1]);
    if (reg.root == UnknownRootKey) {
        engine.DoError("Aktion Registry: unknown HKEY" + reg[1]);
        return false;
    }
    if (reg.root != platform::HKEY_CURRENT_USER && !IsAdmin) {
        engine.DoError("Aktion Registry: RegAction needs administator rights");
        return false;
    }
    reg.protectedPath = RootKeyName(reg.root) + "\\" + reg[2] + "\\";
    // A path that names only the root would reach every key of the hive.
    reg.keyPath = platform::CollapsedKeyPath(reg[2]);
    if (reg.keyPath.empty()) {
        engine.DoError("Aktion Registry: error key path names only the root " + reg[1]);
        return false;
    }

    bool result;
    if (type == "delkey") {
        result = DeleteKey(engine, reg, protectedItems);
    } else if (type == "delvalue") {
        result = DeleteValues(engine, reg, protectedItems);
    } else if (type == "setvalue") {
        result = SetValue(engine, reg, protectedItems);
    } else {
        engine.DoError("Aktion Registry: type unknown " + reg[0]);
        return false;
    }
    engine.DoTrace("Aktion Registry: Ende");
    return result;
}
