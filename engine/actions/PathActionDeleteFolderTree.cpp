#include "engine/actions/PathActionDeleteFolderTree.h"

#include "common/Text.h"
#include "engine/UMagicCleaner.h"
#include "engine/actions/FileActionDeletion.h"
#include "engine/actions/FileActionEntryFacts.h"
#include "engine/hostlib/DeletionErrorText.h"
#include "system/QZBaseUtils.h"

namespace {

// Every attribute: hidden and system entries and folders are listed too.
constexpr uint32_t kAnyEntry = 0x3F;

bool IsEmptyFolder(platform::Machine& machine, const std::string& folder) {
    auto search = machine.files().findFirst(folder + "\\*");
    if (!search)
        return true;
    do {
        if (search->name() != "." && search->name() != "..")
            return false;
    } while (search->next());
    return true;
}

// One file (or link) of the tree: age test, size, then the deletion library. False when it
// failed to go.
bool DeleteTreeFile(TFolderTreeDeletion& deletion, const std::string& file,
                    const TEntryFacts& facts) {
    TMagicCleaner& engine = deletion.engine;
    platform::Machine& machine = engine.Machine();
    if (!PassesAgeTest(engine, file))
        return true;
    const auto size = static_cast<int64_t>(FileSizeOnDisk(machine, file, false));
    engine.AddCollectedSize(file, size);
    if (engine.CollectionMode())
        return true;
    // A link, or a file with several names, goes as it is.
    if (!facts.keepsItsAttributes() &&
        !machine.files().setFileAttributes(file, platform::FILE_ATTRIBUTE_NORMAL)) {
        engine.AddCollectedSize(file, -size);
        return false;
    }
    if (!deletion.heldFiles)
        deletion.heldFiles = platform::OpenFileSnapshot::Capture();
    const int32_t code = DestroyFile(engine, file, facts, &*deletion.heldFiles);
    if (code == 0)
        return true;
    if (std::string text; DeletionErrorText(code, text))
        engine.DoError("Aktion Datei: Fehler " + text);
    return false;
}

} // namespace

bool DeleteFolderTree(TFolderTreeDeletion& deletion, const std::string& folder, std::string& keep) {
    TMagicCleaner& engine = deletion.engine;
    platform::Machine& machine = engine.Machine();
    const bool destroys = !engine.CollectionMode();
    // The folder is listed through a link in its last place too: its real place is tested.
    if (deletion.targets.IsProtectedFollowingLinks(folder))
        return true;
    const std::string current = ExcludeTrailingBackslash(folder);
    if (keep.empty())
        keep = current;

    bool result = true;
    TStringList names;
    ListDirectory(machine, current + "\\*.*", kAnyEntry, names, false);
    for (const TStringList::Item& name : names) {
        const std::string entry = current + "\\" + name.text;
        if (deletion.targets.IsProtected(entry))
            continue;
        const TEntryFacts facts = InspectEntry(machine, entry);
        const bool ok = facts.isDirectory ? DeleteFolderTree(deletion, entry, keep)
                                          : DeleteTreeFile(deletion, entry, facts);
        if (!ok)
            result = false;
    }

    // (A protected folder returned above, so it is never removed here.)
    if (result && destroys &&
        !AnsiSameText(IncludeTrailingBackslash(current), IncludeTrailingBackslash(keep)) &&
        IsEmptyFolder(machine, current)) {
        // A top folder that is a link goes as the link; what it leads to keeps its attributes.
        result = (InspectEntry(machine, current).isLink ||
                  machine.files().setFileAttributes(current, platform::FILE_ATTRIBUTE_NORMAL)) &&
                 machine.files().removeDirectory(current);
    }
    return result;
}
