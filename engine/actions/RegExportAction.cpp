// The registry export executor: export of a key to a .reg file, import of a .reg file.
#include "common/Text.h"
#include "common/TextFileEncoding.h"
#include "engine/UMagicCleaner.h"
#include "engine/actions/ProtectedKeys.h"
#include "engine/actions/ProtectedTargets.h"
#include "engine/actions/RegAction.h"
#include "platform/registry/RegistryKeyNames.h"
#include "system/ExRegistry.h"
#include "system/QZBaseUtils.h"
#include "system/WholeFile.h"

namespace {

constexpr std::string_view kPrefix = "Aktion Registry-Export: ";

// Reports the error and answers false, handing the text without its prefix to the caller.
bool Fail(TMagicCleaner& engine, const std::string& message, std::string* failure) {
    engine.DoError(message);
    if (failure)
        *failure = message.substr(kPrefix.size());
    return false;
}

bool ExportKey(TMagicCleaner& engine, const TStringList& params, const TStringList* protectedItems,
               std::string* failure) {
    engine.DoTrace("Aktion Registry-Export: Typ Export");
    if (params.Count() < 4)
        return Fail(engine, "Aktion Registry-Export: Fehler - nicht genügend Parameter", failure);
    const uint32_t root = RootKeyFromName(params[1]);
    if (root == UnknownRootKey)
        return Fail(engine, "Aktion Registry-Export: Fehler - unbekannter HKEY" + params[1],
                    failure);
    platform::Machine& machine = engine.Machine();
    TExRegistry reg(machine.registry(), &machine.files(), platform::KEY_READ);
    reg.SetRoot(root, "");
    const std::string& target = params[3];
    // The file the export replaces is a file the action changes.
    if (protectedItems && TProtectedTargets(engine, *protectedItems).IsProtected(target)) {
        engine.DoTrace("Aktion Registry-Export: Protected Item " + target);
        engine.DoTrace("Aktion Registry-Export: Ende");
        return true;
    }
    if (reg.OpenKeyReadOnly("\\" + params[2]) && !engine.Report()) {
        const std::optional<platform::WindowsPath> full = machine.files().fullPath(target);
        const std::string folder = full ? full->parent().text() : std::string();
        if (!full ||
            (!machine.files().directoryExists(folder) && !machine.files().forceDirectories(folder)))
            return Fail(engine, "Aktion Registry-Export: Fehler - Kann Zielpfad nicht erstellen",
                        failure);
        reg.ExportKey(target, false, false);
    }
    engine.DoTrace("Aktion Registry-Export: Ende");
    return true;
}

// The first key of a .reg file that lies in a protected key ("[KEY]" and "[-KEY]" lines alike);
// empty when there is none. A file that cannot be read is left to the import to report.
std::string ProtectedKeyInFile(TMagicCleaner& engine, const std::string& file,
                               const TStringList& protectedItems) {
    if (protectedItems.Count() == 0)
        return {};
    std::string text;
    try {
        text = DecodeTextFile(ReadWholeFile(&engine.Machine().files(), file));
    } catch (const std::exception&) {
        return {};
    }
    TProtectedKeys protectedKeys(engine, protectedItems);
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string trimmed = Trim(std::string_view(text).substr(start, end - start));
        std::string_view line = trimmed;
        start = end + 1;
        if (line.size() < 3 || line.front() != '[' || line.back() != ']')
            continue;
        line = line.substr(1, line.size() - 2);
        // "[-KEY]" deletes the key with every key below it.
        const bool deletesTree = line.starts_with('-');
        if (deletesTree)
            line.remove_prefix(1);
        if (deletesTree ? protectedKeys.IsProtectedTree(line)
                        : protectedKeys.IsProtectedKeyName(line))
            return std::string(line);
    }
    return {};
}

bool ImportFile(TMagicCleaner& engine, const TStringList& params, const TStringList* protectedItems,
                std::string* failure) {
    platform::Machine& machine = engine.Machine();
    if (!machine.files().fileExists(params[1]))
        return Fail(engine,
                    "Aktion Registry-Export: Fehler - Quelldatei existiert nicht" + params[1],
                    failure);
    // A file that writes into a protected key is not imported at all: the import is one
    // transaction, and half a file could leave keys that belong together apart.
    if (protectedItems) {
        if (const std::string key = ProtectedKeyInFile(engine, params[1], *protectedItems);
            !key.empty()) {
            engine.DoTrace("Aktion Registry-Export: Protected Item " + key);
            engine.DoTrace("Aktion Registry-Export: Ende");
            return true;
        }
    }
    if (!engine.Report())
        TExRegistry(machine.registry(), &machine.files()).ImportRegFile(params[1]);
    engine.DoTrace("Aktion Registry-Export: Ende");
    return true;
}

} // namespace

bool RunRegExportAction(TMagicCleaner& engine, const std::string& line,
                        const TStringList* protectedItems, std::string* failure) {
    engine.DoTrace("Aktion Registry-Export: Start");
    TStringList params = SplitText(line, "|", true);
    if (params.Count() > 0)
        params.Delete(0);
    if (params.Count() < 2)
        return Fail(engine, "Aktion Registry-Export: Fehler - nicht genügend Parameter", failure);
    const std::string type = LowerCaseAscii(params[0]);
    if (type == "export")
        return ExportKey(engine, params, protectedItems, failure);
    if (type == "import")
        return ImportFile(engine, params, protectedItems, failure);
    Fail(engine, "Aktion Registry-Export: Fehler - unbekannter Typ " + params[0], failure);
    engine.DoTrace("Aktion Registry-Export: Ende");
    return false;
}

bool RunRegExportAction(TMagicCleaner& engine, const std::string& line, std::string* failure) {
    return RunRegExportAction(engine, line, nullptr, failure);
}

bool ExecuteRegExportAction(TMagicCleaner& engine, const std::string& line,
                            TStringList& protectedItems) {
    return RunRegExportAction(engine, line, &protectedItems, nullptr);
}

bool ExportRegistryBackup(TMagicCleaner& engine, uint32_t root, const std::string& path,
                          const std::string& file, std::string* failure) {
    platform::Machine& machine = engine.Machine();
    TExRegistry reg(machine.registry(), &machine.files(), platform::KEY_READ);
    reg.SetRoot(root, "");
    const std::string keyPath = platform::CollapsedKeyPath(path);
    if (keyPath.empty()) {
        *failure = "backup of a root key refused " + RootKeyName(root);
        return false;
    }
    if (!reg.OpenKeyReadOnly("\\" + keyPath))
        return true; // no key: nothing to back up, and nothing will be deleted
    // The registry editor's format cannot carry a line break in a key or value name: such a
    // backup could not be imported again.
    std::string badName;
    reg.Walk(
        [&](const std::string& keyName, const std::string& valueName, uint32_t, const void*,
            int32_t, bool, bool& cancel) {
            for (const std::string* name : {&keyName, &valueName}) {
                if (name->find_first_of("\r\n") != std::string::npos) {
                    badName = *name;
                    cancel = true;
                }
            }
        },
        false, false);
    if (!badName.empty()) {
        *failure = "backup refused, a name holds a line break: " + keyPath;
        return false;
    }
    reg.CloseKey();
    const std::string line = "regex|EXPORT|" + RootKeyName(root) + "|" + keyPath + "|" + file;
    if (!RunRegExportAction(engine, line, nullptr, failure))
        return false;
    if (!machine.files().fileExists(file)) {
        *failure = "backup not written " + file;
        return false;
    }
    return true;
}
