#pragma once
// The files of an installation copied into a machine's drive folder: cloned (a reflink, sharing
// the blocks until either side changes) where the file systems allow it, else copied, with
// their modes, times and user.* extended attributes. The source is only read, without moving
// its access times. A link that stays inside the source is kept; one that leads out of it
// becomes an empty folder (a link to a folder) or is left out, so the drive never reaches a
// host file outside the machine.
#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace platform {

struct DriveCopyCounts {
    std::size_t reflinked = 0; // files cloned
    std::size_t copied = 0;    // files copied byte for byte
    std::size_t folders = 0;
    std::size_t links = 0;         // links kept
    std::size_t linksReplaced = 0; // links that led outside, made folders or left out
    std::size_t skipped = 0;       // devices, pipes, sockets
    std::size_t leftOut = 0;       // files at the root the caller left out

    // "reflinked copy (12 files, 3 folders)", "plain copy (...)", "reflinked and plain copy (...)",
    // "copy (0 files, ...)".
    std::string describe() const;
};

// `target` must not exist. Files at the source's root named in `leaveOut` (compared without
// regard to case) are not copied. Raises EImportError naming the file that cannot be read or
// written.
DriveCopyCounts CopyDrive(const std::filesystem::path& source, const std::filesystem::path& target,
                          const std::vector<std::string>& leaveOut = {});

} // namespace platform
