#pragma once
// The lines of a .reg file for one value, as the export writes them.
#include <cstdint>
#include <string>
#include <string_view>

// A backslash before every double quote and every backslash.
std::string RegFileEscape(std::string_view text);
// Appends the value's line (and its folded continuation lines), each ending with CR LF.
// `name` is UTF-8, `data` the value's raw bytes (not empty).
void AppendRegValueLines(std::string& out, std::string_view name, uint32_t type,
                         std::string_view data);
