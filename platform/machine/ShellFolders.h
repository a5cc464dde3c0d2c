#pragma once
// What the shell of a Windows version knows about each special folder number: whether it
// knows the number at all, whether the folder is a file-system folder (with its path in the
// machine's layout) or a virtual one, and the English display name the shell shows.
#include "platform/machine/VersionProfile.h"
#include "platform/machine/WindowsLayout.h"

#include <optional>
#include <string>

namespace platform {

enum class ShellFolderKind { Unsupported, FileSystem, Virtual };

struct ShellFolderDescription {
    ShellFolderKind kind = ShellFolderKind::Unsupported;
    std::string path;        // file-system folders only; no trailing backslash
    std::string displayName; // empty when unsupported
};

// The facts of the running version that decide the shell's answers.
struct ShellVersion {
    ShellLevel level = ShellLevel::Vista;
    bool nt = true;
    uint32_t major = 10;
    uint32_t minor = 0;
};

// The value that names a folder in "User Shell Folders" (below HKEY_CURRENT_USER, or below
// HKEY_LOCAL_MACHINE for the folders all users share); null for a folder the key does not hold.
struct ShellFolderValueName {
    const char* name;
    bool common;
};
std::optional<ShellFolderValueName> ShellFolderValueOf(int csidl);

ShellFolderDescription DescribeShellFolder(const WindowsLayout& layout, const ShellVersion& version,
                                           int csidl);

} // namespace platform
