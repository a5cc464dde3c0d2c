#pragma once
// Known folders (Vista and later) by their FOLDERID GUIDs: the folders of the special folder
// numbers plus those that have no number (Downloads, LocalLow, Public...).
#include "platform/machine/Guid.h"
#include "platform/machine/ShellFolders.h"

#include <optional>
#include <span>
#include <string_view>

namespace platform {

struct KnownFolderId {
    std::string_view name; // "FOLDERID_Downloads"
    std::string_view guid; // "{374DE290-123F-4565-9164-39C4925E467B}"
};
// Every known folder this machine can answer, in a fixed order.
std::span<const KnownFolderId> KnownFolderIds();
// The GUID of a FOLDERID name ("FOLDERID_Downloads"), or nothing.
std::optional<Guid> KnownFolderGuid(std::string_view name);

// The shell's answer for a known folder: unsupported for unknown GUIDs, before Vista, and for
// the 64-bit program folders on a 32-bit system.
// The CSIDL a known folder shares its place with; -1 for one of its own.
int KnownFolderCsidl(const Guid& folder);

ShellFolderDescription DescribeKnownFolder(const WindowsLayout& layout, const ShellVersion& version,
                                           const Guid& folder);

} // namespace platform
