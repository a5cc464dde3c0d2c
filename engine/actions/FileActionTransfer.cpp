// file|copy and file|move: every unprotected file goes to the target folder, keeping its path
// below the written path's folder (RebasePath). Destination folders are created even in Report
// mode, so a simulation shows the tree it would fill.
#include "engine/UMagicCleaner.h"
#include "engine/actions/FileActionBranches.h"
#include "engine/actions/FileActionFormat.h"
#include "engine/actions/ProtectedTargets.h"
#include "system/QZBaseUtils.h"

namespace {

bool EnsureFolder(platform::FileSystem& files, const std::string& folder) {
    return files.directoryExists(folder) || files.forceDirectories(folder);
}

} // namespace

bool RunFileTransfer(TMagicCleaner& engine, const TFileActionRequest& request,
                     TStringList& protectedItems, bool move) {
    platform::FileSystem& files = engine.Machine().files();
    const std::string& target = request.parameter2; // as written: no "/" turning, no expansion
    if (!engine.Report() && !EnsureFolder(files, target)) {
        engine.DoError("Aktion Datei: Fehler - Kann Zielverzeichnis nicht erstellen " + target);
        return false;
    }
    engine.DoTrace(move ? "FileAction: Actiontype Move recognized"
                        : "FileAction: Actiontype Copy recognized");
    TProtectedTargets targets(engine, protectedItems);
    for (const TStringList::Item& item : request.files.paths) {
        const std::string& file = item.text;
        // A protected source is skipped; so is a protected destination (a copy overwrites it).
        if (targets.IsProtected(file))
            continue;
        const std::string destination = RebasePath(file, request.folderPart, target);
        if (destination.empty() || targets.IsProtected(destination))
            continue;
        const std::string destinationFolder =
            ExcludeTrailingBackslash(destination.substr(0, destination.rfind('\\') + 1));
        if (!EnsureFolder(files, destinationFolder)) {
            engine.DoError("Aktion Datei: Fehler - Kann Verzeichnis nicht erstellen " +
                           destinationFolder);
            return false;
        }
        if (move) {
            engine.DoLog(FormatMessageText("Verschiebe Datei %s nach %s", {file, destination}));
            if (!engine.Report() && !files.moveFile(file, destination))
                engine.DoError("Aktion Datei: Fehler - Verschieben von " + file + " nach " +
                               destination);
        } else {
            engine.DoLog(FormatMessageText("Kopiere Datei %s nach %s", {file, destination}));
            if (!engine.Report() && !files.copyFile(file, destination, false))
                engine.DoError("Aktion Datei: Fehler - Kopieren von " + file + " nach " +
                               destination);
        }
    }
    return true;
}
