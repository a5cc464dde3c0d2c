// The same action or protected item twice in one plug-in: the engine runs the line twice (or
// tests the item twice), which only costs time and hides what the author meant to write.
#include "authoring/LintContext.h"
#include "common/Text.h"

#include <unordered_map>

namespace authoring {

std::string NormalisedLine(std::string_view value) {
    std::string text;
    for (const Field& field : SplitFields(value, "|"))
        text += (text.empty() ? "" : "|") + AnsiLowerCase(field.text);
    return text;
}

bool IsExpressionFamily(const SectionView& view, std::string_view family) {
    return family == "Protect" && view.readBool("PatternMatching");
}

std::vector<std::size_t> RepeatedLines(const std::vector<const SourceLine*>& lines,
                                       bool expressions, std::vector<std::size_t>* firsts) {
    std::vector<std::size_t> repeated;
    std::unordered_map<std::string, std::size_t> seen;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // A regular expression's letters keep their meaning in their case ("\d", "\D").
        const std::string key =
            expressions ? Trim(lines[i]->value()) : NormalisedLine(lines[i]->value());
        const auto [at, added] = seen.emplace(key, i);
        if (added || lines[i]->value().empty())
            continue;
        repeated.push_back(i);
        if (firsts)
            firsts->push_back(at->second);
    }
    return repeated;
}

void CheckDuplicateLines(const SectionView& view, LintSink& sink) {
    for (const std::string_view family : DuplicateCheckedFamilies) {
        const std::vector<const SourceLine*>& lines = view.family(family);
        if (lines.size() < 2)
            continue;
        std::vector<std::size_t> firsts;
        const std::vector<std::size_t> repeated =
            RepeatedLines(lines, IsExpressionFamily(view, family), &firsts);
        for (std::size_t r = 0; r < repeated.size(); ++r) {
            const SourceLine& first = *lines[firsts[r]];
            sink.reportKey(*lines[repeated[r]], Severity::Warning, "duplicate-line",
                           "Dieselbe Zeile steht schon als " + Quoted(first.key()) + " (Zeile " +
                               std::to_string(first.number) +
                               "); die Engine arbeitet sie zweimal ab. Die zweite entfernen "
                               "(--fix)");
        }
    }
}

} // namespace authoring
