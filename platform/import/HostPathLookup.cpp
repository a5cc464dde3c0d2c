/*
 * Resolves a relative path one component at a time from `base`. Each component is first tried
 * exactly, and only then matched against the directory's entries without regard to case. The first
 * entry that matches is taken.
 */
#include "platform/import/HostPathLookup.h"

#include "common/Text.h"

#include <string>

namespace platform {

std::optional<std::filesystem::path> FindIgnoringCase(const std::filesystem::path& base,
                                                      std::string_view relative) {
    namespace fs = std::filesystem;
    fs::path current = base;
    std::error_code ec;
    size_t at = 0;
    // The `<=` lets the text after the last separator through. Empty components, from doubled or
    // trailing separators, are skipped.
    while (at <= relative.size()) {
        size_t end = relative.find_first_of("\\/", at);
        if (end == std::string_view::npos)
            end = relative.size();
        const std::string part(relative.substr(at, end - at));
        at = end + 1;
        if (part.empty())
            continue;
        // symlink_status makes a dangling link count as present, rather than following it.
        if (fs::exists(fs::symlink_status(current / part, ec))) {
            current /= part;
            continue;
        }
        std::optional<fs::path> match;
        // An unreadable directory stops the scan with `ec` set and no match, so the result is
        // nullopt.
        for (fs::directory_iterator it(current, ec), last; !ec && it != last; it.increment(ec))
            if (AnsiSameText(it->path().filename().string(), part)) {
                match = it->path();
                break;
            }
        if (!match)
            return std::nullopt;
        current = *match;
    }
    // This covers an empty `relative`, where `current` is still `base`.
    if (!fs::exists(fs::symlink_status(current, ec)))
        return std::nullopt;
    return current;
}

} // namespace platform
