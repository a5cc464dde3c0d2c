#pragma once
// The reader of Winapp2.ini files: entries "[Name *]" with their keys, in file order. The file
// is UTF-8 (with or without byte-order mark) or, when it is no valid UTF-8, ANSI text; lines end
// in CR LF or LF; ";" starts a comment line; lines before the first entry are ignored.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct Winapp2Key {
    std::string name;  // as written ("FileKey1"), trimmed
    std::string value; // trimmed
    int line = 0;      // 1-based line in the file
};

struct Winapp2Entry {
    std::string section; // between the brackets, as written ("Foo Cache *")
    std::string name;    // the section without its trailing " *"
    int line = 0;
    std::vector<Winapp2Key> keys; // in file order

    // The values of the keys named `family` or `family` + number ("FileKey", "FileKey3"),
    // ignoring case, in file order.
    std::vector<const Winapp2Key*> Family(std::string_view family) const;
    // The first key of exactly that name (ignoring case), or nothing.
    const Winapp2Key* Find(std::string_view keyName) const;
};

// The key is `family` or `family` followed by decimal digits ("FileKey12"), ignoring case.
bool IsWinapp2FamilyKey(std::string_view key, std::string_view family);

// The entries of the file's text (its bytes as read).
std::vector<Winapp2Entry> ParseWinapp2(std::string_view bytes);
// The file's entries; nothing when the file cannot be read.
std::optional<std::vector<Winapp2Entry>> ReadWinapp2File(const std::filesystem::path& file);
