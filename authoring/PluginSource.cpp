#include "authoring/PluginSource.h"

#include "common/CodePage.h"
#include "common/Text.h"
#include "common/TextFileEncoding.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

namespace authoring {

namespace {

bool IsBlankOrTab(char c) {
    return c == ' ' || c == '\t';
}

// The reader's rules for one line inside a section (blanks around the first "=", one pair of
// enclosing quotes); a line without "=" is dropped.
void ParseEntry(SourceLine& line) {
    const std::string_view text = line.text;
    const std::size_t eq = text.find('=');
    if (eq == std::string_view::npos) {
        line.kind = LineKind::NoEquals;
        return;
    }
    line.kind = LineKind::Entry;
    std::size_t keyEnd = eq;
    while (keyEnd > 0 && IsBlankOrTab(text[keyEnd - 1]))
        --keyEnd;
    std::size_t valueBegin = eq + 1;
    if (keyEnd != 0)
        while (valueBegin < text.size() && IsBlankOrTab(text[valueBegin]))
            ++valueBegin;
    std::size_t valueEnd = text.size();
    if (keyEnd != 0 && valueEnd - valueBegin >= 2) {
        const char quote = text[valueBegin];
        if ((quote == '"' || quote == '\'') && text.back() == quote) {
            ++valueBegin;
            --valueEnd;
        }
    }
    line.keySize = static_cast<std::uint32_t>(keyEnd);
    line.valueOffset = static_cast<std::uint32_t>(valueBegin);
    line.valueSize = static_cast<std::uint32_t>(valueEnd - valueBegin);
}

// Adds the lines one at a time, classified as the reader classifies them.
class Classifier {
public:
    explicit Classifier(PluginSource& source) : source_(source) {}

    void add(std::string_view text) {
        const int index = static_cast<int>(source_.lines.size());
        SourceLine& line = source_.lines.emplace_back();
        line.number = index + 1;
        line.text = text;
        if (text.empty() || text == "\x1A") {
            line.kind = LineKind::Blank;
        } else if (text[0] == ';') {
            line.kind = LineKind::Comment;
        } else if (text.size() >= 2 && text.front() == '[' && text.back() == ']') {
            line.kind = LineKind::Header;
            SourceSection section;
            section.name = std::string(text.substr(1, text.size() - 2));
            section.headerLine = index;
            section.duplicateOf = firstSection(section.name);
            current_ = static_cast<int>(source_.sections.size());
            source_.sections.push_back(std::move(section));
        } else if (current_ < 0) {
            line.kind = LineKind::OutsideSection;
        } else {
            ParseEntry(line);
        }
        line.section = line.kind == LineKind::OutsideSection ? -1 : current_;
        if (line.kind == LineKind::Entry)
            source_.sections[current_].lines.push_back(index);
    }

private:
    // The index of the earlier section of this name (ASCII letters ignoring case), or -1 when
    // there is none; then the name is taken for the section about to be added. A flat table:
    // a large file has thousands of sections.
    int firstSection(std::string_view name) {
        if (2 * (firstNames_.size() + 1) > table_.size())
            grow();
        std::string lowered = LowerCaseAscii(name);
        const std::size_t slot = slotOf(lowered);
        if (table_[slot] != 0)
            return firstSections_[table_[slot] - 1];
        firstNames_.push_back(std::move(lowered));
        firstSections_.push_back(static_cast<int>(source_.sections.size()));
        table_[slot] = static_cast<std::uint32_t>(firstNames_.size());
        return -1;
    }
    std::size_t slotOf(std::string_view lowered) const {
        const std::size_t mask = table_.size() - 1;
        std::size_t slot = std::hash<std::string_view>()(lowered) & mask;
        while (table_[slot] != 0 && firstNames_[table_[slot] - 1] != lowered)
            slot = (slot + 1) & mask;
        return slot;
    }
    void grow() {
        table_.assign(table_.empty() ? 64 : 2 * table_.size(), 0);
        for (std::size_t i = 0; i < firstNames_.size(); ++i)
            table_[slotOf(firstNames_[i])] = static_cast<std::uint32_t>(i + 1);
    }

    PluginSource& source_;
    std::vector<std::string> firstNames_; // lower-cased, each name once
    std::vector<int> firstSections_;      // of firstNames_
    std::vector<std::uint32_t> table_;    // 1 + index into firstNames_; 0: free
    int current_ = -1;
};

// Eight bytes at a time: plug-in files are ASCII almost throughout.
std::size_t FirstNonAscii(std::string_view bytes) {
    std::size_t i = 0;
    for (; i + 8 <= bytes.size(); i += 8) {
        std::uint64_t word;
        std::memcpy(&word, bytes.data() + i, 8);
        if (word & 0x8080808080808080ULL)
            break;
    }
    for (; i < bytes.size(); ++i)
        if (static_cast<unsigned char>(bytes[i]) >= 0x80)
            return i;
    return std::string_view::npos;
}

} // namespace

bool NextPhysicalLine(std::string_view& text, std::string_view& line) {
    if (text.empty())
        return false;
    const std::size_t lf = text.find('\n');
    line = text.substr(0, lf);
    if (lf != std::string_view::npos && !line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    text = lf == std::string_view::npos ? std::string_view() : text.substr(lf + 1);
    return true;
}

std::vector<std::string_view> SplitPhysicalLines(std::string_view text) {
    std::vector<std::string_view> lines;
    std::string_view line;
    while (NextPhysicalLine(text, line))
        lines.push_back(line);
    return lines;
}

PluginSource ReadPluginSource(std::string_view ansiBytes) {
    PluginSource source;
    Classifier classify(source);
    // Plain ASCII reads the same in every ANSI code page: such lines are their own text. Each
    // line is examined as it is read, while it is in the cache, not the whole file before.
    std::string_view rest = ansiBytes;
    std::string_view raw;
    while (NextPhysicalLine(rest, raw)) {
        const int index = static_cast<int>(source.lines.size());
        const std::size_t at = FirstNonAscii(raw);
        if (at == std::string_view::npos) {
            classify.add(raw);
            continue;
        }
        const std::string& text = source.convertedLines.emplace_back(AnsiToUtf8(raw));
        if (index == 0 && raw.starts_with("\xEF\xBB\xBF")) {
            source.encodingProblems.push_back({index, 0, EncodingProblem::Utf8Bom});
        } else if (IsValidUtf8(raw)) {
            // Text saved as UTF-8: every umlaut reads as two characters of the code page.
            source.encodingProblems.push_back({index, at, EncodingProblem::Utf8Text});
        } else if (const std::size_t c1 = FindC1Control(text); c1 != std::string_view::npos) {
            source.encodingProblems.push_back({index, c1, EncodingProblem::UndefinedByte});
        }
        classify.add(text);
    }
    return source;
}

PluginSource ReadPluginSourceText(std::string_view utf8Text) {
    PluginSource source;
    Classifier classify(source);
    std::string_view rest = utf8Text;
    std::string_view raw;
    while (NextPhysicalLine(rest, raw)) {
        const std::size_t at = FirstNonAscii(raw);
        if (at != std::string_view::npos && AnsiToUtf8(Utf8ToAnsi(raw)) != raw)
            source.encodingProblems.push_back(
                {static_cast<int>(source.lines.size()), at, EncodingProblem::NotInCodePage});
        classify.add(raw);
    }
    return source;
}

} // namespace authoring
