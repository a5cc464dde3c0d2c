#pragma once
// A plug-in file as the linter sees it: every physical line with its number, and for each line
// what the engine's reader makes of it (section header, key and value after the reading
// switches, or a line the reader drops), with the columns of the key and the value so that
// findings point at the text the author wrote.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace authoring {

enum class LineKind {
    Blank,          // empty (or the end-of-file character): skipped
    Comment,        // first character ";": dropped
    Header,         // "[name]": starts a section
    Entry,          // key=value inside a section
    NoEquals,       // inside a section but without "=": dropped
    OutsideSection, // before the first header: dropped
};

struct SourceLine {
    int number = 0;   // 1-based
    std::string text; // UTF-8, without line end
    LineKind kind = LineKind::Blank;
    int section = -1; // index into PluginSource::sections
    // Entry: key and value as the reader stores them (blanks around the first "=" and one pair
    // of enclosing quotes removed), with their byte offsets in `text`.
    std::string key;
    std::string value;
    std::size_t keyOffset = 0;
    std::size_t valueOffset = 0;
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
    std::vector<SourceLine> lines;
    std::vector<SourceSection> sections;
    std::vector<EncodingProblem> encodingProblems;
};

// A file's bytes in the machine's ANSI code page, as the engine reads them.
PluginSource ReadPluginSource(std::string_view ansiBytes);
// Text that is already Unicode (the editor's buffer), which the editor writes in the ANSI code
// page before a run: characters the code page lacks are the encoding problem here.
PluginSource ReadPluginSourceText(std::string_view utf8Text);

// The physical lines of a text: a line ends at LF, one CR before it is dropped, a last line
// without LF counts.
std::vector<std::string_view> SplitPhysicalLines(std::string_view text);

} // namespace authoring
