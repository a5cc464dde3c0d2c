#include "authoring/LintContext.h"

#include "common/HugePages.h"
#include "common/Text.h"
#include "engine/UMagicCleaner.h"
#include "system/QZBaseUtils.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <iterator>
#include <stdexcept>

namespace authoring {

void ReserveFindings(LintMessages& messages, std::size_t count) {
    if (count <= messages.capacity())
        return;
    LintMessages larger;
    larger.reserve(count);
    AdviseHugePages(larger.data(), larger.capacity() * sizeof(LintMessage));
    std::move(messages.begin(), messages.end(), std::back_inserter(larger));
    messages.swap(larger);
}

void LintSink::report(const SourceLine& line, std::size_t offset, std::size_t length,
                      Severity severity, std::string_view id, std::string_view message) {
    const std::string_view text = line.text;
    offset = std::min(offset, text.size());
    length = std::min(length, text.size() - offset);
    if (out_.size() == out_.capacity() && out_.size() >= 4096)
        ReserveFindings(out_, out_.capacity() * 2);
    LintMessage& m = out_.emplace_back();
    m.file = file_;
    CheckTexts& check = textsOf(id);
    m.line = line.number;
    m.column = static_cast<int>(Utf8Length(text.substr(0, offset))) + 1;
    m.length = static_cast<int>(Utf8Length(text.substr(offset, length)));
    m.severity = severity;
    if (line.section >= 0) {
        if (line.section != lastSection_) {
            lastSection_ = line.section;
            sectionName_ = source_.sections[line.section].name;
        }
        m.section = sectionName_;
    }
    m.key = line.key();
    if (check.lastMessage != message)
        check.lastMessage = message;
    m.message = check.lastMessage;
    m.id = check.idText;
}

LintSink::CheckTexts& LintSink::textsOf(std::string_view id) {
    // A few dozen checks: the one found last is asked for again most often.
    for (auto it = checks_.rbegin(); it != checks_.rend(); ++it)
        if (it->idText == id) {
            if (it != checks_.rbegin())
                std::swap(*it, checks_.back());
            return checks_.back();
        }
    checks_.push_back({SharedText(id), {}});
    return checks_.back();
}

bool IsAsciiText(std::string_view text) {
    std::uint64_t bits = 0;
    std::size_t i = 0;
    for (; i + 8 <= text.size(); i += 8) {
        std::uint64_t word;
        std::memcpy(&word, text.data() + i, 8);
        bits |= word;
    }
    for (; i < text.size(); ++i)
        bits |= static_cast<unsigned char>(text[i]);
    return (bits & 0x8080808080808080ULL) == 0;
}

bool LowerAsciiInPlace(char* begin, char* end) {
    constexpr std::uint64_t Ones = 0x0101010101010101ULL;
    constexpr std::uint64_t High = 0x8080808080808080ULL;
    std::uint64_t bits = 0;
    char* c = begin;
    for (; end - c >= 8; c += 8) {
        std::uint64_t word;
        std::memcpy(&word, c, 8);
        bits |= word;
        // Per byte: the high bit of (b + 0x80 - 'A') is set for b >= 'A', that of
        // (b + 0x80 - 'Z' - 1) for b > 'Z' (b below 0x80, so that nothing carries).
        const std::uint64_t low = word & ~High;
        const std::uint64_t upper =
            (low + (0x80 - 'A') * Ones) & ~(low + (0x80 - 'Z' - 1) * Ones) & ~word & High;
        word |= upper >> 2; // 0x80 >> 2 is the case bit 0x20
        std::memcpy(c, &word, 8);
    }
    for (; c != end; ++c) {
        bits |= static_cast<unsigned char>(*c);
        if (*c >= 'A' && *c <= 'Z')
            *c = static_cast<char>(*c - 'A' + 'a');
    }
    return (bits & High) == 0;
}

namespace {

// Keys are ASCII almost always; Unicode lower-casing only where a key needs it. Into `out`,
// whose buffer is reused.
void LowerKeyInto(std::string_view key, std::string& out) {
    out.assign(key);
    if (!LowerAsciiInPlace(out.data(), out.data() + out.size()))
        out = AnsiLowerCase(key);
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
    if (lowered.empty() || lowered[0] != loweredFamily[0] || !lowered.starts_with(loweredFamily))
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

std::size_t SectionView::slotOf(std::string_view lowered) const {
    std::uint64_t hash = 14695981039346656037ULL; // FNV-1a
    for (const char c : lowered)
        hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ULL;
    const std::size_t mask = table_.size() - 1;
    std::size_t slot = static_cast<std::size_t>(hash) & mask;
    while (table_[slot] != 0 && lowered_[table_[slot] - 1] != lowered)
        slot = (slot + 1) & mask;
    return slot;
}

void SectionView::read(const SourceSection& section) {
    section_ = &section;
    const std::size_t count = section.lines.size();
    entries_.clear();
    for (const int index : section.lines)
        entries_.push_back(&source_.lines[index]);
    if (lowered_.size() < count)
        lowered_.resize(count);
    // The first line of each key is the one read.
    std::size_t tableSize = 16;
    while (tableSize < 2 * count)
        tableSize *= 2;
    table_.assign(tableSize, 0);
    firstWithKey_.resize(count);
    firsts_.clear();
    for (std::size_t i = 0; i < count; ++i) {
        LowerKeyInto(entries_[i]->key(), lowered_[i]);
        const std::size_t slot = slotOf(lowered_[i]);
        if (table_[slot] == 0) {
            table_[slot] = static_cast<std::uint32_t>(i + 1);
            firsts_.push_back(static_cast<std::uint32_t>(i));
        }
        firstWithKey_[i] = entries_[table_[slot] - 1];
    }
    // The families, each by number up to its first gap.
    static const auto loweredFamilies = [] {
        std::array<std::string, std::size(KeyFamilies)> lowered;
        for (std::size_t f = 0; f < std::size(KeyFamilies); ++f)
            lowered[f] = LowerCaseAscii(KeyFamilies[f]);
        return lowered;
    }();
    // A key belongs to one family at most (the number follows the family's name directly): one
    // pass over the keys sorts them out, and a family written in order needs no sort.
    for (auto& numbers : numbered_)
        numbers.clear();
    for (const std::uint32_t key : firsts_) {
        const std::string_view lowered = lowered_[key];
        for (std::size_t f = 0; f < std::size(KeyFamilies); ++f)
            if (const int number = FamilyNumber(lowered, loweredFamilies[f])) {
                numbered_[f].emplace_back(number, entries_[key]);
                break;
            }
    }
    for (std::size_t f = 0; f < std::size(KeyFamilies); ++f) {
        auto& numbers = numbered_[f];
        if (!std::is_sorted(numbers.begin(), numbers.end()))
            std::sort(numbers.begin(), numbers.end());
        families_[f].clear();
        for (const auto& [number, line] : numbers) {
            if (number != static_cast<int>(families_[f].size()) + 1)
                break;
            families_[f].push_back(line);
        }
    }
    const std::string_view actionFamilies[] = {"Action", "AntiAction"};
    for (std::size_t a = 0; a < 2; ++a) {
        const std::vector<const SourceLine*>& lines = family(actionFamilies[a]);
        actionFields_[a].resize(lines.size());
        actionTypes_[a].resize(lines.size());
        for (std::size_t i = 0; i < lines.size(); ++i) {
            SplitFieldsInto(lines[i]->value(), "|", actionFields_[a][i]);
            const FieldList& fields = actionFields_[a][i];
            actionTypes_[a][i] =
                fields.empty() ? atUnknown : TMagicCleaner::ActionTypeOf(fields[0].text);
        }
    }
}

namespace {

std::size_t ActionFamilyIndex(std::string_view family) {
    if (family == "Action")
        return 0;
    if (family == "AntiAction")
        return 1;
    throw std::invalid_argument("not an action family: " + std::string(family));
}

} // namespace

const std::vector<FieldList>& SectionView::actionFields(std::string_view family) const {
    return actionFields_[ActionFamilyIndex(family)];
}

const std::vector<TActionTyp>& SectionView::actionTypes(std::string_view family) const {
    return actionTypes_[ActionFamilyIndex(family)];
}

const SourceLine* SectionView::find(std::string_view key) const {
    std::string lowered;
    LowerKeyInto(key, lowered);
    const std::uint32_t entry = table_.empty() ? 0 : table_[slotOf(lowered)];
    return entry != 0 ? entries_[entry - 1] : nullptr;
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

namespace {

// The field [begin, end) of `text`, trimmed as TrimView trims (every byte up to the blank); an
// empty field is placed at its start. Inline: every action line has a handful of fields.
[[gnu::always_inline]] inline void AddTrimmed(FieldList& fields, std::string_view text,
                                              std::size_t begin, std::size_t end) {
    std::size_t b = begin;
    std::size_t e = end;
    while (b < e && static_cast<unsigned char>(text[b]) <= 32)
        ++b;
    while (e > b && static_cast<unsigned char>(text[e - 1]) <= 32)
        --e;
    fields.push_back({text.substr(b, e - b), b < e ? b : begin});
}

} // namespace

void SplitFieldsInto(std::string_view text, std::string_view delimiter, FieldList& fields) {
    fields.clear();
    if (delimiter.size() == 1) {
        // One character ("|", ";"): searched as a character, not as a text.
        const char d = delimiter[0];
        std::size_t begin = 0;
        for (std::size_t i = text.find(d); i != std::string_view::npos; i = text.find(d, begin)) {
            AddTrimmed(fields, text, begin, i);
            begin = i + 1;
        }
        if (begin < text.size())
            AddTrimmed(fields, text, begin, text.size());
        return;
    }
    const bool letters = HasAsciiLetter(delimiter);
    auto next = [&](std::size_t from) {
        return letters ? FindTextAscii(text, delimiter, from) : text.find(delimiter, from);
    };
    std::size_t begin = 0;
    std::size_t found;
    while ((found = next(begin)) != std::string_view::npos) {
        AddTrimmed(fields, text, begin, found);
        begin = found + delimiter.size();
    }
    // The rest counts only when something is there before trimming (as SplitText).
    if (begin < text.size())
        AddTrimmed(fields, text, begin, text.size());
}

FieldList SplitFields(std::string_view text, std::string_view delimiter) {
    FieldList fields;
    SplitFieldsInto(text, delimiter, fields);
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

std::string ClosestName(std::string_view word, const std::vector<std::string_view>& candidates,
                        const std::function<int(std::string_view)>& meaningOf) {
    const std::string lowered = LowerCaseAscii(word);
    // Short words tolerate one slip, longer ones two.
    std::size_t best = lowered.size() <= 4 ? 2 : 3;
    std::string answer;
    bool ambiguous = false;
    for (const std::string_view candidate : candidates) {
        const std::size_t distance = EditDistance(lowered, LowerCaseAscii(candidate));
        if (distance < best) {
            best = distance;
            answer = std::string(candidate);
            ambiguous = false;
        } else if (distance == best && !answer.empty() && !SameTextAscii(candidate, answer)) {
            // Equally near names of another meaning leave the author's intent open: the order
            // of a list must not decide it.
            ambiguous = ambiguous || !meaningOf || meaningOf(candidate) != meaningOf(answer);
        }
    }
    return ambiguous ? std::string() : answer;
}

} // namespace authoring
