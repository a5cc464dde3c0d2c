// The file executor: parameters, the file list, then the branch of the sub-type.
#include "engine/actions/FileAction.h"

#include "common/Text.h"
#include "engine/UMagicCleaner.h"
#include "engine/actions/FileActionBranches.h"
#include "engine/actions/FileActionList.h"
#include "system/QZBaseUtils.h"

// The line is split on "|" with the type keyword at index 0, and at least three parameters are
// required. For example, "file|rename|a.txt|b.txt" has three. The file list is built before the
// sub-type is checked, and a failed listing is only logged: the branch still runs with whatever
// list was built.
bool ExecuteFileAction(TMagicCleaner& engine, const std::string& line,
                       TStringList& protectedItems) {
    engine.DoTrace("Aktion Datei: Start");
    const TStringList fields = SplitText(line, "|", true);
    if (fields.Count() - 1 < 3) {
        engine.DoError("Aktion Datei: Fehler - nicht genügend Parameter");
        return false;
    }
    // Parameters count from 0 after the type keyword.
    auto parameter = [&fields](int index) { return fields[index + 1]; };
    const int parameterCount = fields.Count() - 1;

    TFileActionRequest request;
    request.subType = parameter(0);
    request.fileSpec =
        engine.Machine().expandEnvironmentStrings(ReplaceAll(parameter(1), "/", "\\"));
    request.folderPart = FolderPartOf(request.fileSpec);
    request.parameter2 = parameter(2);
    // Subfolders are searched when parameter 2 or parameter 3 is "++". For example,
    // "file|delete|C:\T\*.tmp|++" searches below C:\T, and so does "file|move|a|C:\X|++".
    const bool subfolders = parameter(2) == "++" || (parameterCount > 3 && parameter(3) == "++");

    if (!BuildFileList(engine.Machine(), request.fileSpec, subfolders, request.files))
        engine.DoError("Aktion Datei: Fehler - Kann Dateiliste nicht erstellen");

    const std::string type = LowerCaseAscii(request.subType);
    // In collection mode only delete runs; every other sub-type answers false without acting.
    if (engine.CollectionMode() && type != "delete")
        return false;

    bool result;
    if (type == "delete") {
        result = RunFileDelete(engine, request, protectedItems);
    } else if (type == "rebootdelete") {
        result = RunFileRebootDelete(engine, request, protectedItems);
    } else if (type == "rename") {
        result = RunFileRename(engine, request, protectedItems);
    } else if (type == "move" || type == "copy") {
        result = RunFileTransfer(engine, request, protectedItems, type == "move");
    } else {
        engine.DoTrace("FileAction: type unknown " + request.subType);
        engine.DoError("Aktion Datei: Fehler - Typ unbekannt > " + request.subType);
        return false;
    }
    // The END trace is written only when the branch answers true.
    if (result)
        engine.DoTrace("FileAction: END");
    return result;
}
