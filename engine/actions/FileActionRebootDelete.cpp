// file|rebootdelete: every unprotected file is scheduled for deletion at the next start, through
// the machine's delete-at-restart (PendingFileRenameOperations). The result is not looked at:
// without the right to write that value nothing is scheduled.
#include "engine/UMagicCleaner.h"
#include "engine/actions/FileActionBranches.h"
#include "engine/actions/ProtectedTargets.h"

bool RunFileRebootDelete(TMagicCleaner& engine, const TFileActionRequest& request,
                         TStringList& protectedItems) {
    engine.DoTrace("FileAction: Actiontype Rebootdelete recognized");
    TProtectedTargets targets(engine, protectedItems);
    for (const TStringList::Item& item : request.files.paths) {
        const std::string& file = item.text;
        engine.DoLog("Lösche nach Systemneustart " + file);
        if (engine.Report())
            continue;
        if (!targets.IsProtected(file))
            engine.Machine().files().moveFileEx(file, "",
                                                platform::MOVEFILE_DELAY_UNTIL_REBOOT |
                                                    platform::MOVEFILE_REPLACE_EXISTING);
        engine.DoTrace("FileAction: Rebootdelete " + file);
    }
    return true;
}
