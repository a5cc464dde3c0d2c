#pragma once
// The protection test of every executor that changes a file or folder (deletes, renames, moves,
// schedules or overwrites it), alike in real runs, simulations and size collections.
//
// A path may reach a protected item under another name: "C:\T\.\keep.txt", "C:\T\..\T\keep.txt",
// or through a link to a folder on the way ("C:\Temp\docs\a.txt" leading to
// "C:\Users\User\Documents\a.txt"). The protected items name real places, so a target is tested
// as written, in its normal form ("." and ".." resolved) and at its real path (every link on the
// way resolved). A link in the last place is the object an action changes (it is deleted,
// renamed or replaced as a link), so the target's own name stays as it is.
#include "common/StringList.h"

#include <string>
#include <unordered_map>

class TMagicCleaner;

class TProtectedTargets {
public:
    // Lives for one action: the real paths it learns are kept while it lives.
    TProtectedTargets(TMagicCleaner& engine, const TStringList& protectedItems);

    // A file or folder about to be changed. Raises OnIsProtectedItem (once) on a match.
    bool IsProtected(const std::string& path);
    // A folder whose content, or a file that is about to be changed through the path: a link in
    // its last place is followed as well, since the action works on what the link leads to.
    bool IsProtectedFollowingLinks(const std::string& path);

private:
    // The real path of a path in normal form, every link on the way and in the last place
    // resolved; a path that does not exist yet gets the real path of its nearest existing parent
    // with the missing names added. Empty when no real place is known.
    std::string realPath(const std::string& normalPath);
    bool anyProtected(const std::string& written, const std::string& normal,
                      const std::string& real);

    TMagicCleaner& engine_;
    const TStringList& items_;
    std::unordered_map<std::string, std::string> realPaths_;
    // The folder of the last file tested: as written (with its trailing backslash), in normal
    // form and at its real path (each with one; empty when no real place is known).
    struct {
        std::string written, normal, real;
    } lastFolder_;
};
