/*
 * Holds one optional canonical host folder per drive letter, indexed 0 to 25 from either case. map
 * resolves the folder with realpath and refuses anything that is not a folder, as well as the host
 * root. Lookups go from a letter to its folder, and back from a canonical host path to the
 * innermost drive holding it, by a prefix test on whole path components. windowsPathOf then
 * rewrites the rest of the path with backslashes.
 */
#include "platform/files/DriveMap.h"

#include <climits>
#include <cstdlib>
#include <sys/stat.h>

namespace platform {
namespace {

int LetterIndex(char letter) {
    if (letter >= 'a' && letter <= 'z')
        return letter - 'a';
    if (letter >= 'A' && letter <= 'Z')
        return letter - 'A';
    return -1;
}

bool IsUnder(std::string_view path, std::string_view root) {
    if (!path.starts_with(root))
        return false;
    // The prefix must end at a component boundary: root "/d/c" holds "/d/c" and "/d/c/x" but not
    // "/d/cx"; a root of "/" already ends in a separator.
    return path.size() == root.size() || root == "/" || path[root.size()] == '/';
}

} // namespace

bool DriveMap::map(char letter, const std::string& hostFolder) {
    const int index = LetterIndex(letter);
    if (index < 0)
        return false;
    char real[PATH_MAX];
    struct stat st;
    if (!realpath(hostFolder.c_str(), real) || stat(real, &st) != 0 || !S_ISDIR(st.st_mode))
        return false;
    if (std::string_view(real) == "/")
        return false; // a drive holding the whole host would contain nothing
    roots_[index] = real;
    return true;
}

void DriveMap::unmap(char letter) {
    if (int index = LetterIndex(letter); index >= 0)
        roots_[index].reset();
}

const std::string* DriveMap::hostRoot(char letter) const {
    const int index = LetterIndex(letter);
    return index >= 0 && roots_[index] ? &*roots_[index] : nullptr;
}

std::optional<char> DriveMap::driveOf(std::string_view hostPath) const {
    std::optional<char> best;
    std::size_t bestLength = 0;
    for (int i = 0; i < 26; ++i) {
        // A longer matching root is deeper, so with C at "/d/c" and D at "/d/c/e", "/d/c/e/f"
        // gives D; with >=, a later letter with an equally long root replaces an earlier one.
        if (roots_[i] && IsUnder(hostPath, *roots_[i]) && roots_[i]->size() >= bestLength) {
            best = char('A' + i);
            bestLength = roots_[i]->size();
        }
    }
    return best;
}

std::optional<std::string> DriveMap::windowsPathOf(std::string_view hostPath) const {
    const std::optional<char> drive = driveOf(hostPath);
    if (!drive)
        return std::nullopt;
    std::string path = std::string(1, *drive) + ":\\";
    // driveOf returns only mapped letters, so hostRoot is non-null here. For root "/d/c" and
    // "/d/c/x/y", the rest "/x/y" loses its leading slash and becomes "C:\x\y"; the root itself
    // gives "C:\".
    std::string_view below = hostPath.substr(hostRoot(*drive)->size());
    while (!below.empty() && below.front() == '/')
        below.remove_prefix(1);
    for (char c : below)
        path += c == '/' ? '\\' : c;
    return path;
}

std::string DriveMap::letters() const {
    std::string result;
    for (int i = 0; i < 26; ++i)
        if (roots_[i])
            result += char('A' + i);
    return result;
}

} // namespace platform
