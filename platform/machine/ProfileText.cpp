/*
 * Reads and changes INI text in memory. decode works out the encoding, strips any byte-order mark
 * and turns the bytes into UTF-8. It then splits the text into lines, and parse classifies each
 * one while keeping its raw text. Queries and changes work on lines_, always through the first
 * matching section header. encode joins every line with CR LF and converts back to the encoding
 * recorded at decode, so the text round-trips. rewritable_ is settled once in decode, and a caller
 * must check it before saving the result of encode.
 */
#include "platform/machine/ProfileText.h"

#include "common/CodePage.h"
#include "common/Text.h"
#include "common/Utf16.h"

#include <utility>

namespace platform {
namespace {

constexpr std::string_view kUtf16LeMark = "\xFF\xFE";
constexpr std::string_view kUtf16BeMark = "\xFE\xFF";
constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";

// Four of the six encodings are UTF-16: everything except Ansi and Utf8WithMark.
bool IsUtf16(ProfileEncoding encoding) {
    return encoding != ProfileEncoding::Ansi && encoding != ProfileEncoding::Utf8WithMark;
}

bool IsBigEndian(ProfileEncoding encoding) {
    return encoding == ProfileEncoding::Utf16BeWithMark || encoding == ProfileEncoding::Utf16Be;
}

// The byte pairs of UTF-16 text in the other byte order (an odd last byte left out).
std::string SwappedPairs(std::string_view bytes) {
    // An odd last byte is cut before swapping, so the 5 bytes "abcde" give "badc"; decode keeps
    // that byte apart in oddLastByte_.
    std::string swapped(bytes.substr(0, bytes.size() - bytes.size() % 2));
    for (std::size_t i = 0; i + 1 < swapped.size(); i += 2)
        std::swap(swapped[i], swapped[i + 1]);
    return swapped;
}

// UTF-16 without a mark shows in its NUL bytes: the brackets, "=", the line ends and most
// names are ASCII, whose high byte is NUL. The byte order is the place most NULs take; the file
// counts as UTF-16 when at least a quarter of its pairs have a NUL there. Anything else with NUL
// bytes is no text of any encoding.
ProfileEncoding EncodingOf(std::string_view bytes) {
    if (bytes.starts_with(kUtf16LeMark))
        return ProfileEncoding::Utf16LeWithMark;
    if (bytes.starts_with(kUtf16BeMark))
        return ProfileEncoding::Utf16BeWithMark;
    if (bytes.starts_with(kUtf8Mark))
        return ProfileEncoding::Utf8WithMark;
    // For "[a]\r\n" in UTF-16LE (10 bytes, 5 pairs), the 5 NULs all sit at odd offsets; 5 > 0 and
    // 5*4 >= 5, so the text is Utf16Le. 100 ANSI bytes with one stray NUL give 4 < 50 and stay
    // Ansi.
    std::size_t nulAtEven = 0;
    std::size_t nulAtOdd = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i)
        if (bytes[i] == '\0')
            ++(i % 2 ? nulAtOdd : nulAtEven);
    const std::size_t pairs = bytes.size() / 2;
    // Equal counts, including an empty file where both are 0, fall through to Ansi.
    if (nulAtOdd > nulAtEven && nulAtOdd * 4 >= pairs)
        return ProfileEncoding::Utf16Le;
    if (nulAtEven > nulAtOdd && nulAtEven * 4 >= pairs)
        return ProfileEncoding::Utf16Be;
    return ProfileEncoding::Ansi;
}

// Both UTF-16 marks are two bytes long, so the little-endian mark's size serves for both.
std::size_t MarkSize(ProfileEncoding encoding) {
    switch (encoding) {
    case ProfileEncoding::Utf8WithMark:
        return kUtf8Mark.size();
    case ProfileEncoding::Utf16LeWithMark:
    case ProfileEncoding::Utf16BeWithMark:
        return kUtf16LeMark.size();
    default:
        return 0;
    }
}

} // namespace

// Classification looks at a trimmed copy, while line.text keeps the untrimmed original so an
// untouched line is written back byte for byte.
ProfileText::Line ProfileText::parse(std::string text) {
    Line line;
    const std::string trimmed = Trim(text);
    line.text = std::move(text);
    if (trimmed.empty())
        return line;
    if (trimmed.front() == '[') {
        // The name runs to the last "]": the trimmed line "[Boot] x]" gives the section "Boot] x".
        // A "[" with no "]" falls through and becomes a key line.
        const std::size_t close = trimmed.rfind(']');
        if (close != std::string::npos && close > 0) {
            line.kind = Kind::Section;
            line.name = trimmed.substr(1, close - 1);
            return line;
        }
    }
    if (trimmed.front() == ';') {
        line.kind = Kind::Comment;
        return line;
    }
    // Anything that is not blank, a section or a comment is a key. "a = b = c" gives the name "a"
    // and the value "b = c". "Flag" gives a key with hasValue false, which value() answers as
    // nothing.
    line.kind = Kind::Key;
    const std::size_t equals = trimmed.find('=');
    if (equals == std::string::npos) {
        line.name = trimmed;
        return line;
    }
    line.name = TrimRight(std::string_view(trimmed).substr(0, equals));
    line.value = TrimLeft(std::string_view(trimmed).substr(equals + 1));
    line.hasValue = true;
    return line;
}

ProfileText ProfileText::decode(std::string_view bytes) {
    ProfileText text;
    text.encoding_ = EncodingOf(bytes);
    const std::string_view body = bytes.substr(MarkSize(text.encoding_));
    std::string utf8;
    if (IsUtf16(text.encoding_)) {
        const std::string littleEndian =
            IsBigEndian(text.encoding_)
                ? SwappedPairs(body)
                : std::string(body.substr(0, body.size() - body.size() % 2));
        // The odd byte is set aside here so encode can put it back after the re-encoded text.
        if (body.size() % 2)
            text.oddLastByte_ = body.substr(body.size() - 1);
        utf8 = Utf16LeBytesToUtf8(littleEndian);
        // Unpaired surrogates do not come back as they were.
        text.rewritable_ = Utf8ToUtf16LeBytes(utf8) == littleEndian;
    } else if (text.encoding_ == ProfileEncoding::Utf8WithMark) {
        utf8 = std::string(body);
    } else {
        utf8 = AnsiToUtf8(body);
        // ANSI text is rewritable only if it holds no NUL byte and converts to UTF-8 and back
        // unchanged.
        text.rewritable_ = body.find('\0') == std::string_view::npos && Utf8ToAnsi(utf8) == body;
    }
    // Lines split on LF, and one CR before each LF or at the very end is dropped, so "a\r\nb"
    // gives "a" and "b". A trailing LF adds no empty line, and an empty body gives no lines at
    // all.
    std::size_t start = 0;
    while (start < utf8.size()) {
        std::size_t end = utf8.find('\n', start);
        if (end == std::string::npos)
            end = utf8.size();
        std::size_t stop = end;
        if (stop > start && utf8[stop - 1] == '\r')
            --stop;
        text.lines_.push_back(parse(utf8.substr(start, stop - start)));
        start = end + 1;
    }
    return text;
}

// Every line, the last included, gets CR LF, so a file without a final line break gains one on
// rewrite. The Ansi case breaks out of the switch to the conversion below.
std::string ProfileText::encode() const {
    std::string utf8;
    for (const Line& line : lines_) {
        utf8 += line.text;
        utf8 += "\r\n";
    }
    switch (encoding_) {
    case ProfileEncoding::Utf16LeWithMark:
        return std::string(kUtf16LeMark) + Utf8ToUtf16LeBytes(utf8) + oddLastByte_;
    case ProfileEncoding::Utf16BeWithMark:
        return std::string(kUtf16BeMark) + SwappedPairs(Utf8ToUtf16LeBytes(utf8)) + oddLastByte_;
    case ProfileEncoding::Utf16Le:
        return Utf8ToUtf16LeBytes(utf8) + oddLastByte_;
    case ProfileEncoding::Utf16Be:
        return SwappedPairs(Utf8ToUtf16LeBytes(utf8)) + oddLastByte_;
    case ProfileEncoding::Utf8WithMark:
        return std::string(kUtf8Mark) + utf8;
    case ProfileEncoding::Ansi:
        break;
    }
    return Utf8ToAnsi(utf8);
}

// This is a linear scan with case-insensitive ANSI comparison. `from` lets deleteKey and
// eraseSection continue past a header they have already handled.
std::size_t ProfileText::findSection(std::string_view section, std::size_t from) const {
    for (std::size_t i = from; i < lines_.size(); ++i)
        if (lines_[i].kind == Kind::Section && AnsiSameText(lines_[i].name, section))
            return i;
    return std::string::npos;
}

// The section ends at the next header of any name, so comments and blank lines before that header
// count as part of it.
std::size_t ProfileText::sectionEnd(std::size_t header) const {
    std::size_t i = header + 1;
    while (i < lines_.size() && lines_[i].kind != Kind::Section)
        ++i;
    return i;
}

bool ProfileText::hasSection(std::string_view section) const {
    return findSection(section) != std::string::npos;
}

// Only the first section of that name and the first key of that name in it are consulted. A later
// duplicate is never seen.
std::optional<std::string> ProfileText::value(std::string_view section,
                                              std::string_view key) const {
    const std::size_t header = findSection(section);
    if (header == std::string::npos)
        return std::nullopt;
    for (std::size_t i = header + 1, end = sectionEnd(header); i < end; ++i) {
        const Line& line = lines_[i];
        if (line.kind == Kind::Key && AnsiSameText(line.name, key))
            return line.hasValue ? std::optional<std::string>(line.value) : std::nullopt;
    }
    return std::nullopt;
}

std::vector<std::string> ProfileText::keyNames(std::string_view section) const {
    std::vector<std::string> names;
    const std::size_t header = findSection(section);
    if (header == std::string::npos)
        return names;
    for (std::size_t i = header + 1, end = sectionEnd(header); i < end; ++i)
        if (lines_[i].kind == Kind::Key)
            names.push_back(lines_[i].name);
    return names;
}

std::vector<std::string> ProfileText::sectionLines(std::string_view section) const {
    std::vector<std::string> result;
    const std::size_t header = findSection(section);
    if (header == std::string::npos)
        return result;
    for (std::size_t i = header + 1, end = sectionEnd(header); i < end; ++i) {
        const Line& line = lines_[i];
        if (line.kind == Kind::Key)
            result.push_back(line.hasValue ? line.name + "=" + line.value : line.name);
    }
    return result;
}

// A missing section is added at the end of the file, followed by its key.
bool ProfileText::setValue(std::string_view section, std::string_view key, std::string_view value) {
    const std::size_t header = findSection(section);
    if (header == std::string::npos) {
        lines_.push_back(parse("[" + std::string(section) + "]"));
        lines_.push_back(parse(std::string(key) + "=" + std::string(value)));
        return true;
    }
    const std::size_t end = sectionEnd(header);
    std::size_t lastFilled = header;
    for (std::size_t i = header + 1; i < end; ++i) {
        Line& line = lines_[i];
        if (line.kind == Kind::Key && AnsiSameText(line.name, key)) {
            // The key keeps the name it has in the file.
            Line updated = parse(line.name + "=" + std::string(value));
            if (updated.text == line.text)
                return false;
            line = std::move(updated);
            return true;
        }
        if (line.kind != Kind::Blank)
            lastFilled = i;
    }
    // The new key goes after the last non-blank line, not at sectionEnd. With the header at 3, a
    // key at 4, a blank at 5 and the next header at 6, it is inserted at 5, so the blank line
    // still separates the sections.
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(lastFilled + 1),
                  parse(std::string(key) + "=" + std::string(value)));
    return true;
}

// Every section of that name is searched, resuming after each header, but only the first matching
// key is erased.
bool ProfileText::deleteKey(std::string_view section, std::string_view key) {
    for (std::size_t header = findSection(section); header != std::string::npos;
         header = findSection(section, header + 1)) {
        for (std::size_t i = header + 1, end = sectionEnd(header); i < end; ++i) {
            if (lines_[i].kind == Kind::Key && AnsiSameText(lines_[i].name, key)) {
                lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(i));
                return true;
            }
        }
    }
    return false;
}

bool ProfileText::eraseSection(std::string_view section) {
    bool erased = false;
    // The search restarts at `header` itself, because after the erase the lines that followed have
    // moved up to that index. Both iterators are computed before erase runs.
    for (std::size_t header = findSection(section); header != std::string::npos;
         header = findSection(section, header)) {
        lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(header),
                     lines_.begin() + static_cast<std::ptrdiff_t>(sectionEnd(header)));
        erased = true;
    }
    return erased;
}

// Only a matching pair is removed: "'x'" gives x, while "\"x'" and a lone "\"" stay as they are.
std::string UnquotedProfileValue(std::string_view value) {
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front())
        return std::string(value.substr(1, value.size() - 2));
    return std::string(value);
}

} // namespace platform
