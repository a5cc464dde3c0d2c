// Path helpers of QZBaseUtils: rebasing, and folder paths with "*" in their components.
#include "common/Text.h"
#include "platform/errors/WinError.h"
#include "system/QZBaseUtils.h"

using platform::Machine;

// Removes at most one backslash, so "a\\" becomes "a\" and the drive root "C:\" becomes "C:".
std::string ExcludeTrailingBackslash(std::string_view path) {
    if (!path.empty() && path.back() == '\\')
        path.remove_suffix(1);
    return std::string(path);
}

std::string IncludeTrailingBackslash(std::string_view path) {
    std::string result(path);
    if (result.empty() || result.back() != '\\')
        result += '\\';
    return result;
}

// The cut is made at the last of any of the three separators. "C:file.txt" gives "file.txt", and
// "dir\" gives an empty name.
std::string ExtractFileName(std::string_view path) {
    const std::size_t cut = path.find_last_of("\\/:");
    return std::string(cut == std::string_view::npos ? path : path.substr(cut + 1));
}

// Every occurrence of oldBase is removed, not only a leading one. For example, "C:\old\x" with
// oldBase "C:\old" leaves "\x"; with newBase "D:\new" this builds "D:\new\\x", which the final
// replace turns into "D:\new\x". An empty oldBase keeps the whole path.
std::string RebasePath(std::string_view path, std::string_view oldBase, std::string_view newBase) {
    const std::string rest = oldBase.empty() ? std::string(path) : ReplaceAll(path, oldBase, "");
    // A path equal to oldBase leaves nothing, so no base is returned either.
    if (rest.empty())
        return {};
    std::string result(newBase);
    if (result.empty() || result.back() != '\\')
        result += '\\';
    result += rest;
    // One left-to-right pass: "\\\" becomes "\\", as a single replace-all does.
    return ReplaceAll(result, "\\\\", "\\");
}

namespace {

// Empty components are kept, so "C:\a\" gives "C:", "a" and "". On the last round found is npos,
// and substr clamps the oversized count to the rest of the text.
std::vector<std::string> SplitAtBackslashes(std::string_view path) {
    std::vector<std::string> components;
    std::size_t start = 0;
    for (;;) {
        const std::size_t found = path.find('\\', start);
        components.emplace_back(path.substr(start, found - start));
        if (found == std::string_view::npos)
            break;
        start = found + 1;
    }
    return components;
}

} // namespace

// A missing folder throws instead of being skipped. A search that simply finds nothing adds no
// entries; any other failure throws. Only directories are kept, and "." and ".." are left out.
std::vector<std::string> ExpandDirectoryMask(Machine& machine,
                                             const std::vector<std::string>& folders,
                                             std::string_view mask) {
    std::vector<std::string> result;
    for (const std::string& folder : folders) {
        if (!machine.files().directoryExists(folder))
            throw EDirectoryListingError("Directory not found: " + folder);
        const std::string prefix = IncludeTrailingBackslash(folder);
        auto search = machine.files().findFirst(prefix + std::string(mask));
        if (!search) {
            const uint32_t error = platform::GetLastError();
            if (error == platform::ERROR_FILE_NOT_FOUND || error == platform::ERROR_NO_MORE_FILES)
                continue;
            throw EDirectoryListingError("Invalid search pattern: " + prefix + std::string(mask));
        }
        do {
            if (search->isDirectory() && search->name() != "." && search->name() != "..")
                result.push_back(prefix + search->name());
        } while (search->next());
    }
    return result;
}

std::vector<std::string> KeepExistingDirectories(Machine& machine,
                                                 const std::vector<std::string>& folders) {
    std::vector<std::string> existing;
    for (const std::string& folder : folders) {
        if (machine.files().directoryExists(folder))
            existing.push_back(folder);
    }
    return existing;
}

// For example, "C:\Users\*\AppData" starts from root "C:\", lists the subfolders of "C:\Users",
// appends "AppData" to each, and finally keeps only those that exist.
std::vector<std::string> ExpandWildcardPath(Machine& machine, std::string_view path) {
    if (path.empty())
        return {};
    const std::vector<std::string> components = SplitAtBackslashes(path);
    // The first component becomes the root with a backslash, so "C:" becomes "C:\".
    const std::string root = components.front() + '\\';
    if (!machine.files().directoryExists(root))
        return {};
    std::vector<std::string> candidates{root};
    for (std::size_t i = 1; i < components.size(); ++i) {
        const std::string& component = components[i];
        // An error from any wildcard step discards everything found so far. A plain component that
        // does not exist makes the next wildcard step throw.
        if (component.find('*') != std::string::npos) {
            try {
                candidates = ExpandDirectoryMask(machine, candidates, component);
            } catch (const EDirectoryListingError&) {
                return {};
            }
            continue;
        }
        // Plain components are only appended here; whether the result exists is checked once, at
        // the end.
        for (std::string& candidate : candidates)
            candidate = IncludeTrailingBackslash(candidate) + component;
    }
    return KeepExistingDirectories(machine, candidates);
}
