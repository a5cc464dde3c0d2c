// The registry export executor: export of a key to a .reg file, import of a .reg file.
#include "common/Text.h"
#include "engine/UMagicCleaner.h"
#include "engine/actions/RegAction.h"
#include "system/ExRegistry.h"
#include "system/QZBaseUtils.h"

namespace {

constexpr std::string_view kPrefix = "Aktion Registry-Export: ";

// Reports the error and answers false, handing the text without its prefix to the caller.
bool Fail(TMagicCleaner& engine, const std::string& message, std::string* failure) {
    engine.DoError(message);
    if (failure)
        *failure = message.substr(kPrefix.size());
    return false;
}

bool ExportKey(TMagicCleaner& engine, const TStringList& params, std::string* failure) {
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
    if (reg.OpenKeyReadOnly("\\" + params[2]) && !engine.Report()) {
        const std::string& target = params[3];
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

bool ImportFile(TMagicCleaner& engine, const TStringList& params, std::string* failure) {
    platform::Machine& machine = engine.Machine();
    if (!machine.files().fileExists(params[1]))
        return Fail(engine,
                    "Aktion Registry-Export: Fehler - Quelldatei existiert nicht" + params[1],
                    failure);
    if (!engine.Report())
        TExRegistry(machine.registry(), &machine.files()).ImportRegFile(params[1]);
    engine.DoTrace("Aktion Registry-Export: Ende");
    return true;
}

} // namespace

bool RunRegExportAction(TMagicCleaner& engine, const std::string& line, std::string* failure) {
    engine.DoTrace("Aktion Registry-Export: Start");
    TStringList params = SplitText(line, "|", true);
    if (params.Count() > 0)
        params.Delete(0);
    if (params.Count() < 2)
        return Fail(engine, "Aktion Registry-Export: Fehler - nicht genügend Parameter", failure);
    const std::string type = LowerCaseAscii(params[0]);
    if (type == "export")
        return ExportKey(engine, params, failure);
    if (type == "import")
        return ImportFile(engine, params, failure);
    Fail(engine, "Aktion Registry-Export: Fehler - unbekannter Typ " + params[0], failure);
    engine.DoTrace("Aktion Registry-Export: Ende");
    return false;
}

bool ExecuteRegExportAction(TMagicCleaner& engine, const std::string& line, TStringList&) {
    return RunRegExportAction(engine, line, nullptr);
}
