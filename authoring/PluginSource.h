#pragma once
// A plug-in file as the linter sees it: every physical line with its number, and for each line
// what the engine's reader makes of it (section header, key and value after the reading
// switches, or a line the reader drops), with the columns of the key and the value so that
// findings point at the text the author wrote.
//
// The lines are views: of the bytes the source was read from where they are plain ASCII (as
// good as every line), else of the line's UTF-8 text held by the source. The bytes must
// outlive the source.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

namespace authoring {

enum class LineKind : std::uint8_t {
    Blank,          // empty (or the end-of-file character): skipped
    Comment,        // first character ";": dropped
    Header,         // "[name]": starts a section
    Entry,          // key=value inside a section
    NoEquals,       // inside a section but without "=": dropped
    OutsideSection, // before the first header: dropped
};

// Kept small: a file has one per physical line, hundreds of thousands in a large one.
struct SourceLine {
    std::string_view text; // UTF-8, without line end
    int number = 0;        // 1-based
    int section = -1;      // index into PluginSource::sections
    // Entry: the key starts the line; the value's byte offset and size in `text`.
    std::uint32_t keySize = 0;
    std::uint32_t valueOffset = 0;
    std::uint32_t valueSize = 0;
    LineKind kind = LineKind::Blank;

    // Entry: key and value as the reader stores them (blanks around the first "=" and one pair
    // of enclosing quotes removed).
    std::string_view key() const { return {text.data(), keySize}; }
    std::string_view value() const { return {text.data() + valueOffset, valueSize}; }
};

struct SourceSection {
    std::string name;
    int headerLine = 0;     // index into PluginSource::lines
    int duplicateOf = -1;   // index of the earlier section of that name: this one is not read
    std::vector<int> lines; // indexes of its Entry lines, in file order
};

// Bytes the engine's reading would misread, found while decoding.
struct EncodingProblem {
    int line = 0; // index into PluginSource::lines
    std::size_t offset = 0;
    enum Kind { Utf8Bom, Utf8Text, UndefinedByte, NotInCodePage } kind;
};

struct PluginSource {
    PluginSource() = default;
    // Moving keeps the lines' views valid; a copy would not.
    PluginSource(PluginSource&&) = default;
    PluginSource& operator=(PluginSource&&) = default;
    PluginSource(const PluginSource&) = delete;
    PluginSource& operator=(const PluginSource&) = delete;

    // A deque: a large file has hundreds of thousands of lines, and one block of that size
    // would be fresh memory on every read.
    std::deque<SourceLine> lines;
    std::vector<SourceSection> sections;
    std::vector<EncodingProblem> encodingProblems;
    // The UTF-8 text of lines that differ from their bytes (a deque: its elements never move).
    std::deque<std::string> convertedLines;
};

// A file's bytes in the machine's ANSI code page, as the engine reads them.
PluginSource ReadPluginSource(std::string_view ansiBytes);
// Text that is already Unicode (the editor's buffer), which the editor writes in the ANSI code
// page before a run: characters the code page lacks are the encoding problem here.
PluginSource ReadPluginSourceText(std::string_view utf8Text);

// The physical lines of a text: a line ends at LF, one CR before it is dropped, a last line
// without LF counts.
std::vector<std::string_view> SplitPhysicalLines(std::string_view text);
// The same one line at a time: the first line of `text`, which then starts after it. False
// when nothing is left.
bool NextPhysicalLine(std::string_view& text, std::string_view& line);

} // namespace authoring
