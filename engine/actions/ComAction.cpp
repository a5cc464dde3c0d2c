// The COM executor: checks the line and the file, then registers or unregisters the server by
// its kind (ComServerKinds.cpp). A simulation only reports.
#include "engine/actions/ComAction.h"

#include "common/Text.h"
#include "engine/UMagicCleaner.h"
#include "engine/actions/ComServerKinds.h"
#include "engine/actions/FileActionFormat.h"
#include "system/QZBaseUtils.h"

namespace {

// The extension with its dot, from the last "." after the last "\", "/" or ":"; empty when
// the name has none.
std::string ExtractFileExt(const std::string& path) {
    const std::size_t dot = path.find_last_of(".\\/:");
    return dot != std::string::npos && path[dot] == '.' ? path.substr(dot) : std::string();
}

} // namespace

bool ExecuteComAction(TMagicCleaner& engine, const std::string& line, TStringList&) {
    engine.DoTrace("ComAction: START");
    const TStringList fields = SplitText(line, "|", true);
    if (fields.Count() - 1 < 2) {
        engine.DoError("ComAction: error not enough params");
        return false;
    }
    const std::string direction = LowerCaseAscii(fields[1]);
    if (direction != "register" && direction != "unregister") {
        engine.DoError("ComAction: error unknown ActionType " + fields[1]);
        return false;
    }
    const std::string& file = fields[2];
    if (!engine.Machine().files().fileExists(file)) {
        engine.DoError("ComAction: error file not exists " + file);
        return false;
    }
    const std::string extension = ExtractFileExt(file);
    if (extension.empty()) {
        engine.DoError(
            "ComAction: error " +
            FormatMessageText("Für \"%s\" muß eine Dateierweiterung angegeben werden", {file}));
        return false;
    }
    const ComServerKind kind = ComServerKindOf(extension);
    const bool unregister = direction == "unregister";
    bool result = true;
    try {
        engine.DoTrace((unregister ? "ComAction: Unregister " : "ComAction: Register ") + file);
        if (!engine.Report())
            result = RegisterComServer(engine, kind, file, unregister);
        engine.DoLog(unregister ? "Deregistriere COM Objekt" : "Registriere COM Objekt");
    } catch (const ETralvineException& e) {
        engine.DoError("ComAction: error " + std::string(e.what()));
        return false;
    }
    engine.DoTrace("ComAction: END");
    return result;
}
