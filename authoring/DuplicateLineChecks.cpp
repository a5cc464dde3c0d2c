// The same action or protected item twice in one plug-in: the engine runs the line twice (or
// tests the item twice), which only costs time and hides what the author meant to write.
#include "authoring/LintContext.h"
#include "common/Text.h"

#include <cstdint>
#include <functional>

namespace authoring {

namespace {

// The normalised text of a line split into `fields`, appended to `out`: a large section has
// hundreds of lines, each compared by this text, which so costs no allocation of its own.
// Fields are joined with "|" (after the first that is not empty); an ASCII line is lowered in
// one go, any other field by field.
void AppendNormalisedFields(const FieldList& fields, std::string& out) {
    const std::size_t start = out.size();
    for (const Field& field : fields) {
        if (out.size() > start)
            out += '|';
        out += field.text;
    }
    if (LowerAsciiInPlace(out.data() + start, out.data() + out.size()))
        return;
    out.resize(start);
    for (const Field& field : fields) {
        if (out.size() > start)
            out += '|';
        out += AnsiLowerCase(field.text);
    }
}

} // namespace

std::string NormalisedLine(std::string_view value) {
    std::string text;
    AppendNormalisedFields(SplitFields(value, "|"), text);
    return text;
}

bool IsExpressionFamily(const SectionView& view, std::string_view family) {
    return family == "Protect" && view.readBool("PatternMatching");
}

namespace {

// RepeatedLines, with the fields of each line where they are split already (null: split here).
std::vector<std::size_t> RepeatedLinesOf(const std::vector<const SourceLine*>& lines,
                                         const std::vector<FieldList>* split, bool expressions,
                                         std::vector<std::size_t>* firsts) {
    std::vector<std::size_t> repeated;
    if (lines.size() < 2)
        return repeated;
    // The compared texts of the lines seen so far, one after another in `texts`, and an open
    // addressing table of them by hash.
    struct Seen {
        std::size_t line;
        std::size_t offset;
        std::size_t size;
    };
    std::string texts;
    std::size_t written = 0;
    for (const SourceLine* line : lines)
        written += line->value().size();
    texts.reserve(written);
    std::vector<Seen> seen;
    seen.reserve(lines.size());
    std::size_t tableSize = 16;
    while (tableSize < 2 * lines.size())
        tableSize *= 2;
    std::vector<std::uint32_t> table(tableSize, 0); // 1 + index into `seen`; 0: free
    const std::size_t mask = tableSize - 1;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::size_t start = texts.size();
        // A regular expression's letters keep their meaning in their case ("\d", "\D").
        if (expressions)
            texts += TrimView(lines[i]->value());
        else if (split)
            AppendNormalisedFields((*split)[i], texts);
        else
            AppendNormalisedFields(SplitFields(lines[i]->value(), "|"), texts);
        const std::string_view text = std::string_view(texts).substr(start);
        std::size_t slot = std::hash<std::string_view>()(text) & mask;
        while (table[slot] != 0) {
            const Seen& earlier = seen[table[slot] - 1];
            if (std::string_view(texts).substr(earlier.offset, earlier.size) == text)
                break;
            slot = (slot + 1) & mask;
        }
        if (table[slot] == 0) {
            seen.push_back({i, start, text.size()});
            table[slot] = static_cast<std::uint32_t>(seen.size());
            continue;
        }
        texts.resize(start);
        if (lines[i]->value().empty())
            continue;
        repeated.push_back(i);
        if (firsts)
            firsts->push_back(seen[table[slot] - 1].line);
    }
    return repeated;
}

} // namespace

std::vector<std::size_t> RepeatedLines(const std::vector<const SourceLine*>& lines,
                                       bool expressions, std::vector<std::size_t>* firsts) {
    return RepeatedLinesOf(lines, nullptr, expressions, firsts);
}

void CheckDuplicateLines(const SectionView& view, LintSink& sink) {
    for (const std::string_view family : DuplicateCheckedFamilies) {
        const std::vector<const SourceLine*>& lines = view.family(family);
        if (lines.size() < 2)
            continue;
        // The action families are split once for every check.
        const std::vector<FieldList>* split =
            family == "Protect" ? nullptr : &view.actionFields(family);
        std::vector<std::size_t> firsts;
        const std::vector<std::size_t> repeated =
            RepeatedLinesOf(lines, split, IsExpressionFamily(view, family), &firsts);
        // Lines that repeat the same line share its message.
        std::string message;
        const SourceLine* messageOf = nullptr;
        for (std::size_t r = 0; r < repeated.size(); ++r) {
            const SourceLine& first = *lines[firsts[r]];
            if (messageOf != &first) {
                messageOf = &first;
                message = "Dieselbe Zeile steht schon als " + Quoted(first.key()) + " (Zeile " +
                          std::to_string(first.number) +
                          "); die Engine arbeitet sie zweimal ab. Die zweite entfernen (--fix)";
            }
            sink.reportKey(*lines[repeated[r]], Severity::Warning, "duplicate-line", message);
        }
    }
}

} // namespace authoring
