#include "authoring/LintContext.h"

#include "common/Text.h"
#include "system/QZBaseUtils.h"

#include <algorithm>
#include <stdexcept>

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

namespace {

bool HasAsciiLetter(std::string_view text) {
    for (const char c : text)
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))
            return true;
    return false;
}

// The family number of a lower-cased key: "action12" of "action" is 12. Exactly the keys the
// engine asks for while it reads a family ("action" + 1, 2, ...) have one.
int FamilyNumber(std::string_view lowered, std::string_view loweredFamily) {
    if (!lowered.starts_with(loweredFamily))
        return 0;
    const std::string_view digits = lowered.substr(loweredFamily.size());
    if (digits.empty() || digits.size() > 9 || digits[0] == '0')
        return 0;
    int number = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9')
            return 0;
        number = number * 10 + (c - '0');
    }
    return number;
}

} // namespace

SectionView::SectionView(const PluginSource& source, const SourceSection& section)
    : section_(section) {
    const std::size_t count = section.lines.size();
    entries_.reserve(count);
    std::vector<Key> keys;
    keys.reserve(count);
    for (const int index : section.lines) {
        const SourceLine& line = source.lines[index];
        entries_.push_back(&line);
        keys.push_back({LowerKey(line.key), &line});
    }
    // Sorted by key, in file order within a key: the first of each run is the line read.
    std::vector<std::size_t> order(count);
    for (std::size_t i = 0; i < count; ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return keys[a].lowered < keys[b].lowered;
    });
    firstWithKey_.resize(count);
    byKey_.reserve(count);
    for (std::size_t run = 0; run < count;) {
        const std::size_t first = order[run];
        std::size_t next = run;
        while (next < count && keys[order[next]].lowered == keys[first].lowered)
            firstWithKey_[order[next++]] = entries_[first];
        byKey_.push_back(std::move(keys[first]));
        run = next;
    }
    // The families, each by number up to its first gap.
    std::string loweredFamilies[std::size(KeyFamilies)];
    std::vector<std::pair<int, const SourceLine*>> numbered[std::size(KeyFamilies)];
    for (std::size_t f = 0; f < std::size(KeyFamilies); ++f)
        loweredFamilies[f] = LowerCaseAscii(KeyFamilies[f]);
    for (const Key& key : byKey_)
        for (std::size_t f = 0; f < std::size(KeyFamilies); ++f)
            if (const int number = FamilyNumber(key.lowered, loweredFamilies[f])) {
                numbered[f].emplace_back(number, key.line);
                break;
            }
    for (std::size_t f = 0; f < std::size(KeyFamilies); ++f) {
        std::sort(numbered[f].begin(), numbered[f].end());
        for (const auto& [number, line] : numbered[f]) {
            if (number != static_cast<int>(families_[f].size()) + 1)
                break;
            families_[f].push_back(line);
        }
    }
}

const SourceLine* SectionView::find(std::string_view key) const {
    const std::string lowered = LowerKey(key);
    const auto it =
        std::lower_bound(byKey_.begin(), byKey_.end(), lowered,
                         [](const Key& k, const std::string& l) { return k.lowered < l; });
    return it != byKey_.end() && it->lowered == lowered ? it->line : nullptr;
}

const std::vector<const SourceLine*>& SectionView::family(std::string_view name) const {
    for (std::size_t f = 0; f < std::size(KeyFamilies); ++f)
        if (KeyFamilies[f] == name)
            return families_[f];
    throw std::invalid_argument("not a key family: " + std::string(name));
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
    auto add = [&](std::size_t begin, std::size_t end) {
        const std::string_view piece = text.substr(begin, end - begin);
        const std::string_view trimmed = TrimView(piece);
        fields.push_back({trimmed, begin + (trimmed.empty() ? 0 : trimmed.data() - piece.data())});
    };
    const bool letters = HasAsciiLetter(delimiter);
    auto next = [&](std::size_t from) {
        return letters ? FindTextAscii(text, delimiter, from) : text.find(delimiter, from);
    };
    std::size_t count = 1;
    for (std::size_t at = next(0); at != std::string_view::npos; at = next(at + delimiter.size()))
        ++count;
    fields.reserve(count);
    std::size_t begin = 0;
    std::size_t found;
    while ((found = next(begin)) != std::string_view::npos) {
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
