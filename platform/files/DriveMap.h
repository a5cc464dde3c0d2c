#pragma once
// The machine's drive letters and the host folders that hold them. Every host path the file
// layer touches lies inside one of these folders.
#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

class DriveMap {
public:
    // Maps `letter` (A-Z, either case) to an existing host folder. The folder is kept in its
    // canonical form (symbolic links resolved) so that containment tests compare real paths.
    // False when the letter is not a letter, the folder does not exist or is the host's root.
    bool map(char letter, const std::string& hostFolder);
    void unmap(char letter);

    // The canonical host folder of a drive, or null when the letter is not mapped.
    const std::string* hostRoot(char letter) const;
    // The drive whose folder holds the canonical host path `hostPath` (the innermost one when
    // drive folders nest), or nothing when the path lies outside every drive.
    std::optional<char> driveOf(std::string_view hostPath) const;
    // The Windows path ("C:\dir\file", "C:\" for a root) of a canonical host path inside a
    // drive, or nothing when it lies outside every drive.
    std::optional<std::string> windowsPathOf(std::string_view hostPath) const;
    std::string letters() const; // mapped letters in order, "CD"

private:
    std::array<std::optional<std::string>, 26> roots_;
};

} // namespace platform
