#include "authoring/PluginSource.h"

#include "common/CodePage.h"
#include "common/Text.h"
#include "common/TextFileEncoding.h"

#include <map>

namespace authoring {

namespace {

bool IsBlankOrTab(char c) {
    return c == ' ' || c == '\t';
}

// The reader's rules for one line inside a section (blanks around the first "=", one pair of
// enclosing quotes); a line without "=" is dropped.
void ParseEntry(SourceLine& line) {
    const std::string& text = line.text;
    const std::size_t eq = text.find('=');
    if (eq == std::string::npos) {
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
    line.key = text.substr(0, keyEnd);
    line.keyOffset = 0;
    line.value = text.substr(valueBegin, valueEnd - valueBegin);
    line.valueOffset = valueBegin;
}

PluginSource Classify(std::vector<std::string> texts) {
    PluginSource source;
    source.lines.reserve(texts.size());
    std::map<std::string, int> firstSection; // ASCII letters ignoring case
    int current = -1;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        SourceLine line;
        line.number = static_cast<int>(i + 1);
        line.text = std::move(texts[i]);
        const std::string& text = line.text;
        if (text.empty() || text == "\x1A") {
            line.kind = LineKind::Blank;
        } else if (text[0] == ';') {
            line.kind = LineKind::Comment;
        } else if (text.size() >= 2 && text.front() == '[' && text.back() == ']') {
            line.kind = LineKind::Header;
            SourceSection section;
            section.name = text.substr(1, text.size() - 2);
            section.headerLine = static_cast<int>(i);
            const auto [it, inserted] = firstSection.emplace(
                LowerCaseAscii(section.name), static_cast<int>(source.sections.size()));
            if (!inserted)
                section.duplicateOf = it->second;
            current = static_cast<int>(source.sections.size());
            source.sections.push_back(std::move(section));
        } else if (current < 0) {
            line.kind = LineKind::OutsideSection;
        } else {
            ParseEntry(line);
        }
        line.section = line.kind == LineKind::OutsideSection ? -1 : current;
        if (line.kind == LineKind::Entry)
            source.sections[current].lines.push_back(static_cast<int>(i));
        source.lines.push_back(std::move(line));
    }
    return source;
}

std::size_t FirstNonAscii(std::string_view bytes) {
    for (std::size_t i = 0; i < bytes.size(); ++i)
        if (static_cast<unsigned char>(bytes[i]) >= 0x80)
            return i;
    return std::string_view::npos;
}

} // namespace

std::vector<std::string_view> SplitPhysicalLines(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const std::size_t lf = text.find('\n');
        std::string_view line = text.substr(0, lf);
        if (lf != std::string_view::npos && !line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        lines.push_back(line);
        if (lf == std::string_view::npos)
            break;
        text.remove_prefix(lf + 1);
    }
    return lines;
}

PluginSource ReadPluginSource(std::string_view ansiBytes) {
    std::vector<EncodingProblem> problems;
    std::vector<std::string> texts;
    const std::vector<std::string_view> raw = SplitPhysicalLines(ansiBytes);
    for (std::size_t i = 0; i < raw.size(); ++i) {
        const int index = static_cast<int>(i);
        std::string text = AnsiToUtf8(raw[i]);
        if (i == 0 && raw[i].starts_with("\xEF\xBB\xBF")) {
            problems.push_back({index, 0, EncodingProblem::Utf8Bom});
        } else if (const std::size_t at = FirstNonAscii(raw[i]);
                   at != std::string_view::npos && IsValidUtf8(raw[i])) {
            // Text saved as UTF-8: every umlaut reads as two characters of the code page.
            problems.push_back({index, at, EncodingProblem::Utf8Text});
        } else if (const std::size_t c1 = FindC1Control(text); c1 != std::string_view::npos) {
            problems.push_back({index, c1, EncodingProblem::UndefinedByte});
        }
        texts.push_back(std::move(text));
    }
    PluginSource source = Classify(std::move(texts));
    source.encodingProblems = std::move(problems);
    return source;
}

PluginSource ReadPluginSourceText(std::string_view utf8Text) {
    std::vector<EncodingProblem> problems;
    std::vector<std::string> texts;
    const std::vector<std::string_view> raw = SplitPhysicalLines(utf8Text);
    for (std::size_t i = 0; i < raw.size(); ++i) {
        const std::size_t at = FirstNonAscii(raw[i]);
        if (at != std::string_view::npos && AnsiToUtf8(Utf8ToAnsi(raw[i])) != raw[i])
            problems.push_back({static_cast<int>(i), at, EncodingProblem::NotInCodePage});
        texts.emplace_back(raw[i]);
    }
    PluginSource source = Classify(std::move(texts));
    source.encodingProblems = std::move(problems);
    return source;
}

} // namespace authoring
