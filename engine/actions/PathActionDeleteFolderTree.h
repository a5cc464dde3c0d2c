#pragma once
// DeleteFolderTree: the recursive folder deletion. Every unprotected file old enough goes to the
// deletion library; folders emptied that way are removed from the bottom up, except the
// keep-folder. A folder that still holds protected entries, younger files or files that could
// not be destroyed stays. In CollectionMode it only adds up the sizes of what it would destroy.
//
// Links are removed as links: the walk never descends into a link to a folder, so it cannot
// reach (and destroy) a tree elsewhere that the protected items name by its own path.
#include "common/StringList.h"
#include "engine/actions/ProtectedTargets.h"
#include "platform/files/OpenFileSnapshot.h"

#include <optional>
#include <string>

class TMagicCleaner;

// The keep-folder text that no real folder matches: with it the top folder goes too.
inline constexpr const char* kNoKeepFolder = "Something Random that never is part of a user path";

struct TFolderTreeDeletion {
    TMagicCleaner& engine;
    TProtectedTargets targets;
    // Which files other processes hold, read once when the first file is to be destroyed.
    std::optional<platform::OpenFileSnapshot> heldFiles;
};

// True when everything that was to go is gone. `keep` is set to the folder on the first call
// when empty.
bool DeleteFolderTree(TFolderTreeDeletion& deletion, const std::string& folder, std::string& keep);
