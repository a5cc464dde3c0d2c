#pragma once
// The JSON text of a browser preference file and back, so that saving a document changes only
// the members that were set. Parsing is strict and bounded: a document nested deeper than
// kMaxPreferenceDepth is refused (the browser reads none deeper, and every recursive walk over
// such a document would run out of stack). A number that the library would write back in
// another form ("1E5", an integer too long for 64 bits) is held as its text in a binary node,
// which JSON text never yields, and written as it was read.
#include <cstddef>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

constexpr std::size_t kMaxPreferenceDepth = 200;

// The document, or nothing when the text is not JSON or nests too deep; `error` tells why.
std::optional<nlohmann::ordered_json> ParsePreferenceJson(std::string_view text,
                                                          std::string& error);

// Without indentation, with every non-ASCII character escaped; kept numbers as they were read.
std::string PreferenceJsonText(const nlohmann::ordered_json& node);
