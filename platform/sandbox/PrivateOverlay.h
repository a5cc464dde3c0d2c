#pragma once
// A folder seen through an overlay file system in a private user and mount namespace of the
// calling process: reads come from the folder, every write lands in an upper folder elsewhere,
// and nothing in the namespace can write the folder itself. The process and everything it starts
// afterwards see the overlay at the folder's own path, so host paths, marks and programs stay
// the same as outside; when the last of them ends, the namespace and the mount go with it.
#include <filesystem>
#include <optional>
#include <string>

namespace platform {

// Only for a single-threaded process (a fresh child): the kernel makes user namespaces for such
// processes only. `layers` is an empty folder outside `folder` that receives the upper and work
// folders. On success answers nothing, and the process sees the folder as it is beneath the
// overlay, read-only, at OverlayLowerFolder; else the reason the kernel gave, and the folder
// is as it was for the process.
std::optional<std::string> EnterPrivateOverlay(const std::filesystem::path& folder,
                                               const std::filesystem::path& layers);

// The folder that holds what was written through the overlay (files and folders that were made
// or changed; removed ones as whiteouts: character devices 0/0).
std::filesystem::path OverlayUpperFolder(const std::filesystem::path& layers);
// The folder beneath the overlay, as the process that entered it sees it.
std::filesystem::path OverlayLowerFolder(const std::filesystem::path& layers);

// Removes the layers once no mount uses them (the overlay makes its work folder without rights,
// which a plain removal cannot enter).
void RemoveOverlayLayers(const std::filesystem::path& layers);

} // namespace platform

namespace platform {

// Whether a process of this program can enter a private overlay (probed once, in a child).
bool PrivateOverlayAvailable();

} // namespace platform
