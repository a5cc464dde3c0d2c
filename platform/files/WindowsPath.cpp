/*
 * Reads Windows path text by string work alone: slashes become backslashes, the prefix picks the
 * drive and whether names start at the root or at the current folder, and AppendComponents
 * resolves "." and "..", strips trailing dots and blanks and checks each name with
 * IsValidFileName. ParseFindPattern splits off the last name and parses the folder with
 * ParseWindowsPath, then either keeps a wildcard mask or parses the whole text again as one path.
 */
#include "platform/files/WindowsPath.h"

#include "platform/errors/WinError.h"

#include <array>

namespace platform {
namespace {

bool IsAsciiLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
char UpperAscii(char c) {
    return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
}

bool SameAscii(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (UpperAscii(a[i]) != UpperAscii(b[i]))
            return false;
    return true;
}

std::string_view StripTrailingDotsAndBlanks(std::string_view name) {
    while (!name.empty() && (name.back() == '.' || name.back() == ' '))
        name.remove_suffix(1);
    return name;
}

// Win32 opens these as devices in every folder, with or without an extension.
bool IsDeviceName(std::string_view name) {
    // Only the part before the first dot, with trailing blanks dropped, is compared: "nul.txt" and
    // "CON .log" are devices, "NULL" and "COM0" are not.
    std::string_view base = name.substr(0, name.find('.'));
    while (!base.empty() && base.back() == ' ')
        base.remove_suffix(1);
    static constexpr std::array<std::string_view, 6> plain = {"CON", "PRN",    "AUX",
                                                              "NUL", "CONIN$", "CONOUT$"};
    for (auto device : plain)
        if (SameAscii(base, device))
            return true;
    if (base.size() == 4 && base[3] >= '1' && base[3] <= '9')
        return SameAscii(base.substr(0, 3), "COM") || SameAscii(base.substr(0, 3), "LPT");
    return false;
}

std::string WithBackslashes(std::string_view path) {
    std::string text(path);
    for (char& c : text)
        if (c == '/')
            c = '\\';
    return text;
}

// Appends the names of `rest` (separated by backslashes) to `components`.
uint32_t AppendComponents(std::string_view rest, std::vector<std::string>& components) {
    std::size_t pos = 0;
    // The loop runs while pos <= size, so the empty piece after a trailing backslash is visited
    // and skipped: "a\..\b\" gives the pieces "a", "..", "b", "" and leaves {"b"}.
    while (pos <= rest.size()) {
        std::size_t end = rest.find('\\', pos);
        if (end == std::string_view::npos)
            end = rest.size();
        std::string_view piece = rest.substr(pos, end - pos);
        pos = end + 1;
        if (piece.empty() || piece == ".")
            continue;
        if (piece == "..") {
            if (!components.empty()) // never above the drive root
                components.pop_back();
            continue;
        }
        // Stripping comes after the ".." test, so ".." always goes up, while "file.txt. " is
        // stored as "file.txt".
        std::string_view name = StripTrailingDotsAndBlanks(piece);
        if (name.empty()) // "...", ". ." name nothing
            continue;
        if (!IsValidFileName(name, false))
            return ERROR_INVALID_NAME;
        components.emplace_back(name);
    }
    return ERROR_SUCCESS;
}

} // namespace

std::string WindowsPath::text() const {
    std::string result{drive, ':', '\\'};
    // The root gives "C:\" and {"a", "b"} gives "C:\a\b"; no separator is written after the last
    // name, whatever trailingSeparator says.
    for (std::size_t i = 0; i < components.size(); ++i) {
        if (i > 0)
            result += '\\';
        result += components[i];
    }
    return result;
}

WindowsPath WindowsPath::parent() const {
    WindowsPath result = *this;
    result.trailingSeparator = false;
    if (!result.components.empty())
        result.components.pop_back();
    return result;
}

bool IsValidFileName(std::string_view name, bool allowWildcards) {
    if (name.empty())
        return false;
    for (unsigned char c : name) {
        // Bytes are taken unsigned, so those of UTF-8 sequences (128 and up) pass and only bytes
        // below 32 are refused as control characters.
        if (c < 32)
            return false;
        switch (c) {
        case '<':
        case '>':
        case ':':
        case '"':
        case '|':
        case '\\':
        case '/':
            return false;
        case '?':
        case '*':
            if (!allowWildcards)
                return false;
            break;
        default:
            break;
        }
    }
    return !IsDeviceName(name);
}

uint32_t ParseWindowsPath(std::string_view path, const WindowsPath& currentFolder,
                          WindowsPath& out) {
    const std::string text = WithBackslashes(path);
    if (text.empty())
        return ERROR_PATH_NOT_FOUND;

    WindowsPath result;
    std::string_view rest = text;
    if (rest.starts_with("\\\\")) {
        if (!rest.starts_with("\\\\?\\") && !rest.starts_with("\\\\.\\"))
            return ERROR_BAD_NETPATH; // \\server\share
        // Both accepted prefixes are four characters long; what follows must be a letter, a colon
        // and then nothing or a backslash: "\\?\c:\x" gives drive C and the names {"x"}.
        rest.remove_prefix(4);
        if (SameAscii(rest.substr(0, 4), "UNC\\") || SameAscii(rest, "UNC"))
            return ERROR_BAD_NETPATH;
        if (rest.size() < 2 || !IsAsciiLetter(rest[0]) || rest[1] != ':' ||
            (rest.size() > 2 && rest[2] != '\\'))
            return ERROR_INVALID_NAME; // devices and volume names
        result.drive = UpperAscii(rest[0]);
        rest.remove_prefix(2);
    } else if (rest.size() >= 2 && rest[1] == ':' && IsAsciiLetter(rest[0])) {
        result.drive = UpperAscii(rest[0]);
        rest.remove_prefix(2);
        // "C:name" is relative to the current folder when C is the current drive, else to the
        // root (no per-drive current folders are kept).
        if (!rest.starts_with('\\') && result.drive == currentFolder.drive)
            result.components = currentFolder.components;
    } else {
        result.drive = currentFolder.drive;
        // A rooted "\a" keeps the current drive but starts at its root.
        if (!rest.starts_with('\\'))
            result.components = currentFolder.components;
    }
    if (uint32_t error = AppendComponents(rest, result.components))
        return error;
    // Set only when a name remains: "C:\a\..\" ends in a backslash but names the root, so it stays
    // false.
    result.trailingSeparator = !result.components.empty() && rest.ends_with('\\');
    out = std::move(result);
    return ERROR_SUCCESS;
}

uint32_t ParseFindPattern(std::string_view pattern, const WindowsPath& currentFolder,
                          FindPattern& out) {
    const std::string text = WithBackslashes(pattern);
    std::size_t split = text.rfind('\\');
    // The mask starts after the last backslash: "dir\*.txt" gives the folder text "dir\" and the
    // mask "*.txt"; a bare "*.txt" leaves the folder text empty, which is parsed as ".".
    std::size_t maskStart = split == std::string::npos ? 0 : split + 1;
    if (split == std::string::npos && text.size() >= 2 && text[1] == ':' && IsAsciiLetter(text[0]))
        maskStart = 2; // "C:*.txt"
    std::string_view mask = std::string_view(text).substr(maskStart);
    std::string_view folderText = std::string_view(text).substr(0, maskStart);

    FindPattern result;
    if (uint32_t error =
            ParseWindowsPath(folderText.empty() ? "." : folderText, currentFolder, result.folder))
        return error;
    // The folder of a pattern is listed; a file there is a missing path, not a bad name.
    result.folder.trailingSeparator = false;
    if (mask.empty())
        return text.empty() ? ERROR_PATH_NOT_FOUND : ERROR_FILE_NOT_FOUND;

    if (mask.find_first_of("*?") != std::string_view::npos) {
        if (!IsValidFileName(mask, true))
            return ERROR_INVALID_NAME;
        result.mask = mask;
    } else {
        // One name: the search looks that entry up, as a path would.
        WindowsPath full;
        // The whole text is parsed again so the name gets the path rules: "dir\file.txt." yields
        // the mask "file.txt", and "dir\.." looks up the current folder's own name in its parent.
        if (uint32_t error = ParseWindowsPath(text, currentFolder, full))
            return error;
        if (full.isRoot())
            return ERROR_FILE_NOT_FOUND;
        result.mask = full.components.back();
        full.components.pop_back();
        result.folder = std::move(full);
        result.literal = true;
    }
    out = std::move(result);
    return ERROR_SUCCESS;
}

} // namespace platform
