#include "authoring/LintContext.h"

#include "common/Text.h"
#include "system/QZBaseUtils.h"

#include <algorithm>

namespace authoring {

void LintSink::report(const SourceLine& line, std::size_t offset, std::size_t length,
                      Severity severity, std::string_view id, std::string message) {
    const std::string_view text = line.text;
    offset = std::min(offset, text.size());
    length = std::min(length, text.size() - offset);
    LintMessage m;
    m.file = file_;
    m.line = line.number;
    m.column = static_cast<int>(Utf8Length(text.substr(0, offset))) + 1;
    m.length = static_cast<int>(Utf8Length(text.substr(offset, length)));
    m.severity = severity;
    if (line.section >= 0)
        m.section = source_.sections[line.section].name;
    m.key = line.key;
    m.message = std::move(message);
    m.id = std::string(id);
    out_.push_back(std::move(m));
}

namespace {

// Keys are ASCII almost always; Unicode lower-casing only where a key needs it.
std::string LowerKey(std::string_view key) {
    for (const char c : key)
        if (static_cast<unsigned char>(c) >= 0x80)
            return AnsiLowerCase(key);
    return LowerCaseAscii(key);
}

} // namespace

SectionView::SectionView(const PluginSource& source, const SourceSection& section)
    : section_(section) {
    for (const int index : section.lines) {
        const SourceLine& line = source.lines[index];
        entries_.push_back(&line);
        firstByKey_.emplace(LowerKey(line.key), &line);
    }
}

const SourceLine* SectionView::find(std::string_view key) const {
    const auto it = firstByKey_.find(LowerKey(key));
    return it == firstByKey_.end() ? nullptr : it->second;
}

std::vector<const SourceLine*> SectionView::family(std::string_view name) const {
    std::vector<const SourceLine*> lines;
    for (int number = 1;; ++number) {
        const SourceLine* line = find(std::string(name) + std::to_string(number));
        if (!line)
            return lines;
        lines.push_back(line);
    }
}

bool SectionView::readBool(std::string_view key) const {
    const SourceLine* line = find(key);
    if (!line)
        return false;
    if (const std::optional<int32_t> number = TryStrToInt(line->value))
        return *number != 0;
    return UpperCaseAscii(line->value) == "TRUE";
}

std::vector<Field> SplitFields(std::string_view text, std::string_view delimiter) {
    std::vector<Field> fields;
    const std::string lowered = LowerCaseAscii(text);
    const std::string loweredDelimiter = LowerCaseAscii(delimiter);
    auto add = [&](std::size_t begin, std::size_t end) {
        const std::string_view piece = text.substr(begin, end - begin);
        const std::string trimmed = Trim(piece);
        const std::size_t lead = trimmed.empty() ? 0 : piece.size() - TrimLeft(piece).size();
        fields.push_back({trimmed, begin + lead});
    };
    std::size_t begin = 0;
    std::size_t found;
    while ((found = lowered.find(loweredDelimiter, begin)) != std::string::npos) {
        add(begin, found);
        begin = found + delimiter.size();
    }
    // The rest counts only when something is there before trimming (as SplitText).
    if (begin < text.size())
        add(begin, text.size());
    return fields;
}

namespace {

std::size_t EditDistance(std::string_view a, std::string_view b) {
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j)
        row[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] != b[j - 1])});
            diagonal = above;
        }
    }
    return row[b.size()];
}

} // namespace

std::string ClosestName(std::string_view word, const std::vector<std::string_view>& candidates) {
    const std::string lowered = LowerCaseAscii(word);
    // Short words tolerate one slip, longer ones two.
    std::size_t best = lowered.size() <= 4 ? 2 : 3;
    std::string answer;
    for (const std::string_view candidate : candidates) {
        const std::size_t distance = EditDistance(lowered, LowerCaseAscii(candidate));
        if (distance < best) {
            best = distance;
            answer = std::string(candidate);
        }
    }
    return answer;
}

} // namespace authoring
