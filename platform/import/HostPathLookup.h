#pragma once
// Files of a Windows installation found on the host: a copy or a mounted partition may spell a
// name in another case than Windows does ("windows/system32/config/software").
#include <filesystem>
#include <optional>
#include <string_view>

namespace platform {

// The existing entry at `relative` ("Windows\System32\config\SOFTWARE", "\" or "/" separated)
// below `base`, each component matched exactly first and then without regard to case.
std::optional<std::filesystem::path> FindIgnoringCase(const std::filesystem::path& base,
                                                      std::string_view relative);

} // namespace platform
