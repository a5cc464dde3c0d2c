// The path executor: deletepath through DeleteFolderTree, createpath.
#include "engine/actions/PathAction.h"

#include "common/Text.h"
#include "engine/UMagicCleaner.h"
#include "engine/actions/FileActionFormat.h"
#include "engine/actions/PathActionDeleteFolderTree.h"
#include "system/QZBaseUtils.h"

namespace {

// Report mode deletes nothing. It only logs the folder, and in collection mode it adds the size of
// every file below the folder, with no age test and no check of the protected items.
bool DeletePath(TMagicCleaner& engine, const std::string& line, const TStringList& fields,
                const std::string& folder, TStringList& protectedItems) {
    engine.DoTrace("Aktion Verzeichnis: actiontype DELETEPATH");
    if (engine.Report()) {
        if (engine.CollectionMode()) {
            // Every file below the folder, each told to the host as it is counted.
            ForEachFile(engine.Machine(), folder, true,
                        [&engine](const std::string& file, platform::FindSearch& entry) {
                            engine.AddCollectedSize(file, static_cast<int64_t>(entry.size()));
                        });
        }
        engine.DoLog(FormatMessageText("Lösche Pfad %s", {folder}));
        return true;
    }
    // "INCLUDEPATH" counts only as the last of exactly three parameters.
    const bool includePath = fields.Count() - 1 == 3 && SameTextAscii(fields[3], "INCLUDEPATH");
    // By default the keep-folder is the folder itself, so only its contents go. For example,
    // "path|deletepath|C:\x|INCLUDEPATH" splits into four fields and selects kNoKeepFolder, which
    // matches no real folder, so C:\x is removed too once it is empty.
    std::string keep = includePath ? kNoKeepFolder : folder;
    // The snapshot of held files starts empty. It is taken once, when the first file is to be
    // destroyed, and the whole recursion then shares it.
    TFolderTreeDeletion deletion{engine, TProtectedTargets(engine, protectedItems), std::nullopt};
    // A protected folder also lands here as success, because DeleteFolderTree answers true for it
    // without deleting anything.
    if (DeleteFolderTree(deletion, folder, keep)) {
        engine.DoLog(FormatMessageText("Lösche Pfad: %s erfolgreich", {folder}));
        return true;
    }
    engine.DoError("Aktion Verzeichnis: error could not delete tree" + line);
    return false;
}

// In report mode this only logs. Otherwise forceDirectories creates the folder together with any
// missing parents.
bool CreatePath(TMagicCleaner& engine, const std::string& folder) {
    engine.DoTrace("Aktion Verzeichnis: actiontype CreatePath");
    if (engine.Report()) {
        engine.DoLog(FormatMessageText("Erstelle Pfad %s", {folder}));
        return true;
    }
    if (engine.Machine().files().forceDirectories(folder)) {
        engine.DoLog(FormatMessageText("Aktion Pfad: Erstelle Pfad %s erfolgreich", {folder}));
        return true;
    }
    engine.DoError("Aktion Verzeichnis: error could not create path" + folder);
    return false;
}

} // namespace

bool ExecutePathAction(TMagicCleaner& engine, const std::string& line,
                       TStringList& protectedItems) {
    engine.DoTrace("Aktion Verzeichnis: START");
    const TStringList fields = SplitText(line, "|", true);
    // The type and the folder are both required: "path|createpath|C:\x" gives three fields, so
    // Count() - 1 == 2.
    if (fields.Count() - 1 < 2) {
        engine.DoError("Aktion Verzeichnis: error not enough params");
        return false;
    }
    const std::string type = LowerCaseAscii(fields[1]);
    const std::string folder = engine.Machine().expandEnvironmentStrings(fields[2]);
    // In collection mode only deletepath runs. Createpath and unknown types answer false here
    // without an error message.
    if (engine.CollectionMode() && type != "deletepath")
        return false;

    bool result;
    if (type == "deletepath") {
        result = DeletePath(engine, line, fields, folder, protectedItems);
    } else if (type == "createpath") {
        result = CreatePath(engine, folder);
    } else {
        engine.DoError("Aktion Verzeichnis: error unknown actiontype" + line);
        result = false;
    }
    engine.DoTrace("Aktion Verzeichnis: ENDE");
    return result;
}
