/*
 * Builds a file action's list. The pattern is split at its last backslash into a folder and
 * ";"-separated masks, and a folder with "*" is expanded to the folders it matches. Each folder is
 * then walked with ForEachFile, adding paths and sizes side by side. A folder whose enumeration
 * throws marks the result incomplete, but the remaining folders are still walked.
 */
#include "engine/actions/FileActionList.h"

#include "common/Text.h"
#include "system/QZBaseUtils.h"

#include <algorithm>

namespace {

bool MatchesOneMask(const std::string& name, const std::vector<std::string>& lowerMasks) {
    // MatchesMask ignores case itself; lowering first matters only beyond ASCII, where the
    // lower-case form can differ from its folding.
    const bool ascii = std::all_of(name.begin(), name.end(),
                                   [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    // For an all-ASCII name no lowered copy is made and the name itself is matched.
    const std::string lower = ascii ? std::string() : AnsiLowerCase(name);
    for (const std::string& mask : lowerMasks)
        if (MatchesMask(ascii ? name : lower, mask))
            return true;
    return false;
}

void AddFiles(platform::Machine& machine, const std::string& folder,
              const std::vector<std::string>& lowerMasks, bool recurse, TFileList& list) {
    ForEachFile(machine, folder, recurse,
                [&](const std::string& path, platform::FindSearch& entry) {
                    if (MatchesOneMask(entry.name(), lowerMasks)) {
                        list.paths.Add(path);
                        list.sizes.push_back(entry.size());
                    }
                });
}

} // namespace

std::string FolderPartOf(const std::string& fileSpec) {
    const std::size_t slash = fileSpec.rfind('\\');
    // The backslash is kept: C:\Temp\*.log gives C:\Temp\, and the masks start at that string's
    // size.
    return slash == std::string::npos ? std::string() : fileSpec.substr(0, slash + 1);
}

bool BuildFileList(platform::Machine& machine, const std::string& fileSpec, bool subfolders,
                   TFileList& list) {
    const std::string folder = FolderPartOf(fileSpec);
    std::vector<std::string> lowerMasks;
    for (const TStringList::Item& mask : SplitText(fileSpec.substr(folder.size()), ";", true))
        lowerMasks.push_back(AnsiLowerCase(mask.text));
    std::vector<std::string> folders;
    if (folder.find('*') != std::string::npos)
        folders = ExpandWildcardPath(machine, folder);
    else
        folders.push_back(folder);
    bool complete = true;
    for (const std::string& each : folders) {
        try {
            AddFiles(machine, each, lowerMasks, subfolders, list);
        } catch (const std::exception&) {
            complete = false;
        }
    }
    // An exception between Add and push_back in AddFiles can leave sizes one short of paths;
    // resizing pads with zeros so every path has a size.
    list.sizes.resize(static_cast<std::size_t>(list.paths.Count()));
    return complete;
}
