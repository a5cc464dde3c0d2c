// File enumeration helpers of QZBaseUtils.
#include "common/Text.h"
#include "platform/errors/WinError.h"
#include "system/QZBaseUtils.h"

using platform::Machine;

namespace {

using FileVisitor = std::function<void(const std::string& path, platform::FindSearch& entry)>;

// Walks an open search of the folder written `base` (with its trailing backslash).
void ForEachFileIn(Machine& machine, const std::string& base, platform::FindSearch& search,
                   bool recurse, const FileVisitor& visit) {
    do {
        const std::string& name = search.name();
        if (search.leadsNowhere())
            continue;
        if (!search.isDirectory()) {
            visit(base + name, search);
            continue;
        }
        if (!recurse || search.isLink() || name == "." || name == "..")
            continue;
        const std::string folder = base + name + '\\';
        // A subfolder is listed through the open listing of its parent; by path only where
        // that cannot be done.
        if (std::unique_ptr<platform::FindSearch> inner = search.searchCurrentFolder())
            ForEachFileIn(machine, folder, *inner, recurse, visit);
        else if (auto byPath = machine.files().findFirst(folder + "*"))
            ForEachFileIn(machine, folder, *byPath, recurse, visit);
    } while (search.next());
}

} // namespace

void ForEachFile(Machine& machine, std::string_view folder, bool recurse,
                 const FileVisitor& visit) {
    const std::string base = IncludeTrailingBackslash(folder);
    if (auto search = machine.files().findFirst(base + "*"))
        ForEachFileIn(machine, base, *search, recurse, visit);
}

bool FindFilesRecursive(Machine& machine, std::string_view folder, int& count, TStringList& list,
                        bool recurse) {
    ForEachFile(machine, folder, recurse, [&](const std::string& path, platform::FindSearch&) {
        list.Add(path);
        ++count;
    });
    return true;
}

bool FindFilesByMasks(Machine& machine, std::string_view folder, std::string_view masks, int& count,
                      TStringList& list, bool recurse) {
    const TStringList maskList = SplitText(masks, ";", true);
    std::vector<std::string> lowerMasks;
    for (const TStringList::Item& mask : maskList)
        lowerMasks.push_back(AnsiLowerCase(mask.text));
    bool found;
    try {
        found = FindFilesRecursive(machine, folder, count, list, recurse);
    } catch (const std::exception&) {
        count = -1;
        return false;
    }
    // One pass: deleting the misses one by one moved the rest of the list each time.
    list.BeginUpdate();
    list.DeleteWhere([&](int i) {
        const std::string name = AnsiLowerCase(ExtractFileName(list[i]));
        for (const std::string& mask : lowerMasks)
            if (MatchesMask(name, mask))
                return false;
        --count;
        return true;
    });
    list.EndUpdate();
    return found;
}

bool ListDirectory(Machine& machine, std::string_view pattern, uint32_t attributes,
                   TStringList& list, bool fullPaths) {
    using namespace platform;
    // Entries with one of these attributes are listed only when the filter asks for it; normal
    // files always are (FindFirst's rule). 0x8 is the volume-label bit.
    constexpr uint32_t kSpecial =
        FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | 0x8 | FILE_ATTRIBUTE_DIRECTORY;
    const uint32_t excluded = ~attributes & kSpecial;
    const std::size_t slash = pattern.rfind('\\');
    const std::string folder =
        slash == std::string_view::npos ? std::string() : std::string(pattern.substr(0, slash + 1));

    auto search = machine.files().findFirst(pattern);
    if (!search)
        return false;
    bool foundFirst = false;
    list.BeginUpdate();
    do {
        if (search->attributes() & excluded)
            continue;
        foundFirst = true;
        const std::string& name = search->name();
        if (name != "." && name != "..")
            list.Add(fullPaths ? folder + name : name);
    } while (search->next());
    const uint32_t endCode = GetLastError();
    list.EndUpdate();
    return foundFirst && endCode == ERROR_NO_MORE_FILES;
}
