#pragma once
// The text of an INI file as the Windows private-profile functions read and change it.
//
// Reading: leading and trailing blanks of every line are ignored; "[name]" starts a section
// (the name runs to the last "]"); ";" starts a comment; other lines are keys, the name before
// the first "=" and the value after it, each without the blanks around the "="; a line without
// "=" is a key without value. Names compare without regard to case. A look-up uses the first
// section of a name and the first key of a name in it; lines before the first section belong
// to no section.
//
// Changing: every line that a change does not touch keeps its exact text. A new key goes after
// the last non-blank line of the first section of its name, a new section to the end of the
// file. Files are ANSI (the machine's code page) unless they start with a UTF-16 (either byte
// order) or UTF-8 byte-order mark, or hold NUL bytes in the pattern of UTF-16 text without a
// mark (mostly in the high byte of each pair); they are written back in the encoding they were
// read in, with CR LF. An odd last byte of a UTF-16 file stays at the end. A file whose text
// would not be written back as it was read (NUL bytes that are not UTF-16, bytes that do not
// convert back unchanged) is not rewritable: reads still see its text, changes must not be
// saved.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

enum class ProfileEncoding {
    Ansi,
    Utf8WithMark,
    Utf16LeWithMark,
    Utf16BeWithMark,
    Utf16Le, // without a mark
    Utf16Be,
};

class ProfileText {
public:
    ProfileText() = default;
    static ProfileText decode(std::string_view bytes);
    std::string encode() const;
    ProfileEncoding encoding() const { return encoding_; }
    bool rewritable() const { return rewritable_; }

    // The value as written (blanks around it removed, quotes kept); nothing when the section,
    // the key or its "=" is missing.
    std::optional<std::string> value(std::string_view section, std::string_view key) const;
    // The key names of the first section of that name, in file order (comments skipped).
    std::vector<std::string> keyNames(std::string_view section) const;
    // Its lines "key=value" without blanks around the "=" (comments and blank lines skipped).
    std::vector<std::string> sectionLines(std::string_view section) const;
    bool hasSection(std::string_view section) const;

    // Each answers whether the text changed.
    bool setValue(std::string_view section, std::string_view key, std::string_view value);
    // Removes the first key of that name in the sections of that name.
    bool deleteKey(std::string_view section, std::string_view key);
    // Removes every section of that name with all its lines.
    bool eraseSection(std::string_view section);

private:
    enum class Kind { Blank, Comment, Section, Key };
    struct Line {
        std::string text; // as in the file
        Kind kind = Kind::Blank;
        std::string name;  // section name or key name
        std::string value; // a key's value
        bool hasValue = false;
    };
    static Line parse(std::string text);
    // Position of the first section header of that name, or npos.
    std::size_t findSection(std::string_view section, std::size_t from = 0) const;
    // End of the section whose header is at `header`: the next header or the end.
    std::size_t sectionEnd(std::size_t header) const;

    ProfileEncoding encoding_ = ProfileEncoding::Ansi;
    std::string oddLastByte_; // of a UTF-16 file with an odd length
    bool rewritable_ = true;
    std::vector<Line> lines_;
};

// A value as GetPrivateProfileString answers it: one pair of enclosing quotes (" or ') removed.
std::string UnquotedProfileValue(std::string_view value);

} // namespace platform
