// file|rename: one file gets a new name in its folder.
#include "engine/UMagicCleaner.h"
#include "engine/actions/FileActionBranches.h"
#include "engine/actions/FileActionFormat.h"
#include "engine/actions/ProtectedTargets.h"

bool RunFileRename(TMagicCleaner& engine, const TFileActionRequest& request,
                   TStringList& protectedItems) {
    engine.DoTrace("FileAction: Actiontype Rename recognized");
    if (request.files.paths.Count() > 1) {
        engine.DoError("Aktion Datei: Fehler - Aktion rename darf keine Wildcards enthalten");
        return false;
    }
    if (request.files.paths.Count() == 0) {
        engine.DoError("Aktion Datei: Fehler - umzubenennende Datei existiert nicht " +
                       request.fileSpec);
        return true;
    }
    const std::string folder = request.folderPart.empty() ? "\\" : request.folderPart;
    const std::string newPath = folder + request.parameter2;
    engine.DoLog(FormatMessageText("Benenne Datei um von %s nach %s", {request.fileSpec, newPath}));
    if (engine.Report())
        return true;
    // The written path names the file; the listed path is the name it has on disk. The new name is a
    // destination as a move's is: it may lead through a link into a protected folder.
    TProtectedTargets targets(engine, protectedItems);
    if (targets.IsProtected(request.fileSpec) || targets.IsProtected(request.files.paths[0]) ||
        targets.IsProtected(newPath))
        return true;
    // A rename that did not happen is said, so that the log does not claim it did.
    if (!engine.Machine().files().moveFile(request.fileSpec, newPath))
        engine.DoError("Aktion Datei: Fehler - Umbenennen von " + request.fileSpec + " nach " +
                       newPath);
    return true;
}
