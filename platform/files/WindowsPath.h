#pragma once
// Windows path texts as the Win32 layer reads them, turned into a normalised absolute form
// (drive letter plus components) without touching any disk. Host paths never appear here: a
// text such as "/etc/passwd" is the rooted Windows path "\etc\passwd" on the current drive.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// An absolute Windows path: a drive letter and the names below its root, "." and ".." resolved,
// trailing dots and blanks of each name removed.
struct WindowsPath {
    char drive = 'C'; // 'A'..'Z'
    std::vector<std::string> components;
    // Written with a separator after the last name ("C:\a\b\"): as on Windows, such a path
    // names a folder and never a file.
    bool trailingSeparator = false;

    bool isRoot() const { return components.empty(); }
    std::string text() const;   // "C:\" or "C:\a\b"
    WindowsPath parent() const; // the root is its own parent
    // The same object: drive and names (the trailing separator is how it was written).
    bool operator==(const WindowsPath& other) const {
        return drive == other.drive && components == other.components;
    }
};

// Parses `path` against `currentFolder` (relative and rooted paths, "C:name" on the current
// drive). Answers ERROR_SUCCESS, ERROR_PATH_NOT_FOUND (empty text), ERROR_BAD_NETPATH (UNC
// paths, "\\?\UNC\") or ERROR_INVALID_NAME (reserved characters, wildcards, device names, other
// "\\?\" and "\\.\" forms). "\\?\C:\..." and "\\.\C:\..." are read as "C:\...".
uint32_t ParseWindowsPath(std::string_view path, const WindowsPath& currentFolder,
                          WindowsPath& out);

// A find-first pattern: the folder to list and the last name as written. When the last name
// holds no wildcard, `literal` is set and `mask` is the one name looked up (trailing dots and
// blanks removed), as Windows does for FindFirstFile("C:\dir\file.txt").
struct FindPattern {
    WindowsPath folder;
    std::string mask;
    bool literal = false;
};
// Answers as ParseWindowsPath; a pattern ending in a separator answers ERROR_FILE_NOT_FOUND.
uint32_t ParseFindPattern(std::string_view pattern, const WindowsPath& currentFolder,
                          FindPattern& out);

// True when Windows accepts `name` as one path component: no control characters, none of
// <>:"|?* ("?" and "*" allowed when `allowWildcards`), no device name (CON, NUL, COM1, ...).
bool IsValidFileName(std::string_view name, bool allowWildcards);

} // namespace platform
