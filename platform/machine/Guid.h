#pragma once
// GUIDs in their registry text form "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}".
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

struct Guid {
    std::array<uint8_t, 16> bytes{}; // in text order
    bool operator==(const Guid&) const = default;
};

// Accepts the braced form in either letter case; anything else is no GUID.
std::optional<Guid> ParseGuid(std::string_view text);
// Upper-case braced form.
std::string FormatGuid(const Guid& guid);
// A random GUID (version 4, RFC 4122 variant), as CoCreateGuid makes them.
Guid NewGuid();
std::string NewGuidText();

} // namespace platform
