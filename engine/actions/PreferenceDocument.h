#pragma once
// A browser preference file (JSON) held in memory, with the only operations the browser
// tweaks use: strict parsing, members read as text and set as strings by dotted keys ("a.b.c":
// each dot descends one object level), deletion, and saving without indentation with every
// non-ASCII character escaped. Members keep their order, and every member a tweak does not
// touch is written back as it was read, numbers in their own text (PreferenceJson.h). Files
// larger than kMaxPreferenceFileBytes or nested deeper than kMaxPreferenceDepth are refused.
#include "common/Exceptions.h"
#include "platform/machine/Machine.h"

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

// Far above the size of any real preference file; a larger one is not read into memory.
constexpr uint64_t kMaxPreferenceFileBytes = 64 << 20;

class EPreferenceFileError : public ETralvineException {
public:
    using ETralvineException::ETralvineException;
};

class TPreferenceDocument {
public:
    // Reads and parses the file at the Windows path; raises EPreferenceFileError when it cannot
    // be read, is too large, is not valid JSON or nests too deep.
    static TPreferenceDocument Load(platform::Machine& machine, const std::string& path);

    // A string member's text, any other member's JSON text; empty for a missing member.
    std::string ReadText(std::string_view dottedKey) const;
    // Sets the member to a JSON string, creating missing parent objects. Raises
    // EPreferenceFileError when a parent on the way is not an object.
    void SetText(std::string_view dottedKey, const std::string& text);
    void Remove(std::string_view dottedKey);
    // Raises EPreferenceFileError when the file cannot be written.
    void Save(platform::Machine& machine, const std::string& path) const;

    // "Move": the old member's text into the new member as a string, the old member removed.
    void Move(std::string_view fromKey, std::string_view toKey);

private:
    nlohmann::ordered_json FRoot;
};
