// file|delete: every unprotected file old enough goes to the deletion library, in groups (see
// FileDeletionGroup.h). Sizes are counted in CollectedSize and taken back for files that could
// not be destroyed.
#include "engine/UMagicCleaner.h"
#include "engine/actions/FileActionBranches.h"
#include "engine/actions/FileActionDeletion.h"
#include "engine/actions/FileDeletionGroup.h"
#include "engine/actions/ProtectedTargets.h"
#include "engine/hostlib/DeletionErrorText.h"

#include <optional>

bool RunFileDelete(TMagicCleaner& engine, const TFileActionRequest& request,
                   TStringList& protectedItems) {
    engine.DoTrace("FileAction: Actiontype Delete recognized");
    TProtectedTargets targets(engine, protectedItems);
    // Which files other processes hold, read once for the whole list.
    std::optional<platform::OpenFileSnapshot> heldFiles;
    TFileDeletionGroup deletions(engine);
    for (int index = 0; index < request.files.paths.Count(); ++index) {
        const std::string& file = request.files.paths[index];
        if (targets.IsProtected(file)) {
            engine.DoLog("Aktion Datei: geschützt > " + file);
            continue;
        }
        if (!PassesAgeTest(engine, file))
            continue;
        // The size the listing read (FileSizeOnDisk's answer, without cluster rounding).
        const auto size = static_cast<int64_t>(request.files.sizes[index]);
        engine.AddCollectedSize(file, size);
        if (engine.CollectionMode())
            continue;
        engine.DoLog("Lösche " + file);
        if (engine.Report())
            continue;
        engine.DoTrace("FileAction: File is " + file);
        if (!heldFiles)
            heldFiles = platform::OpenFileSnapshot::Capture();
        deletions.Destroy(file, InspectEntry(engine.Machine(), file), &*heldFiles,
                          static_cast<uint64_t>(size), [&engine, size, file](int32_t code) {
                              if (code == 0) {
                                  engine.DoTrace("FileAction: Filedeletion successful");
                                  return;
                              }
                              engine.AddCollectedSize(file, -size);
                              if (std::string text; DeletionErrorText(code, text))
                                  engine.DoError("Aktion Datei: Fehler > " + text);
                          });
    }
    deletions.Finish();
    return true;
}
