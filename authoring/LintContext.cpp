#include "authoring/LintContext.h"

#include "common/Text.h"
#include "system/QZBaseUtils.h"

#include <algorithm>
#include <array>
#include <stdexcept>

namespace authoring {

void LintSink::report(const SourceLine& line, std::size_t offset, std::size_t length,
                      Severity severity, std::string_view id, std::string message) {
    const std::string_view text = line.text;
    offset = std::min(offset, text.size());
    length = std::min(length, text.size() - offset);
    LintMessage& m = out_.emplace_back();
    m.file = file_;
    m.line = line.number;
    m.column = static_cast<int>(Utf8Length(text.substr(0, offset))) + 1;
    m.length = static_cast<int>(Utf8Length(text.substr(offset, length)));
    m.severity = severity;
    if (line.section >= 0)
        m.section = source_.sections[line.section].name;
    m.key = line.key();
    m.message = std::move(message);
    m.id = id;
}

namespace {

// Keys are ASCII almost always; Unicode lower-casing only where a key needs it. Into `out`,
// whose buffer is reused.
void LowerKeyInto(std::string_view key, std::string& out) {
    for (const char c : key)
        if (static_cast<unsigned char>(c) >= 0x80) {
            out = AnsiLowerCase(key);
            return;
        }
    out.assign(key);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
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

void SectionView::read(const SourceSection& section) {
    section_ = &section;
    const std::size_t count = section.lines.size();
    entries_.clear();
    for (const int index : section.lines)
        entries_.push_back(&source_.lines[index]);
    if (lowered_.size() < count)
        lowered_.resize(count);
    order_.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        LowerKeyInto(entries_[i]->key(), lowered_[i]);
        order_[i] = static_cast<std::uint32_t>(i);
    }
    // By key, in file order within a key: the first of each run is the line read.
    std::sort(order_.begin(), order_.end(), [&](std::uint32_t a, std::uint32_t b) {
        const int c = lowered_[a].compare(lowered_[b]);
        return c < 0 || (c == 0 && a < b);
    });
    firstWithKey_.resize(count);
    byKey_.clear();
    for (std::size_t run = 0; run < count;) {
        const std::uint32_t first = order_[run];
        std::size_t next = run;
        while (next < count && lowered_[order_[next]] == lowered_[first])
            firstWithKey_[order_[next++]] = entries_[first];
        byKey_.push_back(first);
        run = next;
    }
    // The families, each by number up to its first gap.
    static const auto loweredFamilies = [] {
        std::array<std::string, std::size(KeyFamilies)> lowered;
        for (std::size_t f = 0; f < std::size(KeyFamilies); ++f)
            lowered[f] = LowerCaseAscii(KeyFamilies[f]);
        return lowered;
    }();
    for (std::size_t f = 0; f < std::size(KeyFamilies); ++f) {
        numbered_.clear();
        for (const std::uint32_t key : byKey_)
            if (const int number = FamilyNumber(lowered_[key], loweredFamilies[f]))
                numbered_.emplace_back(number, entries_[key]);
        std::sort(numbered_.begin(), numbered_.end());
        families_[f].clear();
        for (const auto& [number, line] : numbered_) {
            if (number != static_cast<int>(families_[f].size()) + 1)
                break;
            families_[f].push_back(line);
        }
    }
}

const SourceLine* SectionView::find(std::string_view key) const {
    std::string lowered;
    LowerKeyInto(key, lowered);
    const auto it =
        std::lower_bound(byKey_.begin(), byKey_.end(), lowered,
                         [&](std::uint32_t k, const std::string& l) { return lowered_[k] < l; });
    return it != byKey_.end() && lowered_[*it] == lowered ? entries_[*it] : nullptr;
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
    if (const std::optional<int32_t> number = TryStrToInt(line->value()))
        return *number != 0;
    return UpperCaseAscii(line->value()) == "TRUE";
}

FieldList SplitFields(std::string_view text, std::string_view delimiter) {
    FieldList fields;
    auto add = [&](std::size_t begin, std::size_t end) {
        const std::string_view piece = text.substr(begin, end - begin);
        const std::string_view trimmed = TrimView(piece);
        fields.push_back({trimmed, begin + (trimmed.empty() ? 0 : trimmed.data() - piece.data())});
    };
    const bool letters = HasAsciiLetter(delimiter);
    auto next = [&](std::size_t from) {
        return letters ? FindTextAscii(text, delimiter, from) : text.find(delimiter, from);
    };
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
