#pragma once
// The keys of a plug-in section: the fixed keys the engine reads, the numbered families, the
// keys the editor's template writes for people (read by nobody), and what a key that is none
// of these was probably meant to be.
#include <string>
#include <string_view>

namespace authoring {

enum class KeyKind {
    Fixed,       // "Name", "ID", ...
    Numbered,    // "Action3"
    Tolerated,   // written for people ("Author", "LastModified")
    LeadingZero, // "Action01": never read
    Blanks,      // " Action1": blanks before the key, never read
    Unknown,
};

struct KeyName {
    KeyKind kind = KeyKind::Unknown;
    std::string_view family; // Numbered, as the family is spelled ("Action")
    int number = 0;          // Numbered
    std::string suggestion;  // LeadingZero, Blanks and a near miss of Unknown
};

KeyName ClassifyKey(std::string_view key);

} // namespace authoring
