#include "authoring/LintFix.h"

#include "authoring/LintContext.h"
#include "authoring/PluginKeys.h"
#include "common/CodePage.h"
#include "common/Text.h"

#include <algorithm>
#include <map>
#include <optional>

namespace authoring {

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// Families whose values the engine splits into trimmed fields, and fixed keys it trims.
bool TrailingBlanksIgnored(std::string_view key, std::string_view value) {
    const KeyName name = ClassifyKey(key);
    if (name.kind == KeyKind::Fixed)
        return SameTextAscii(key, "Name") || SameTextAscii(key, "Katalog") ||
               SameTextAscii(key, "Parent") || SameTextAscii(key, "ID");
    if (name.kind != KeyKind::Numbered || name.family == "Var")
        return false;
    // Internal actions read their number from the unsplit line.
    return !StartsTextAscii("intern", TrimLeft(value));
}

// The raw line (code-page bytes) with the fixes that keep its reading. Blanks around the first
// "=" go (the reader drops them); trailing blanks go where the fields are trimmed, unless they
// decide a field count ("a|b| ") or keep enclosing quotes from being removed.
std::string TidyEntry(std::string_view raw, const SourceLine& line) {
    const std::size_t eq = raw.find('=');
    std::size_t keyEnd = eq;
    while (keyEnd > 0 && IsBlank(raw[keyEnd - 1]))
        --keyEnd;
    if (keyEnd == 0)
        return std::string(raw); // "=" first: the reader keeps every blank
    std::size_t valueBegin = eq + 1;
    while (valueBegin < raw.size() && IsBlank(raw[valueBegin]))
        ++valueBegin;
    std::string_view value = raw.substr(valueBegin);
    if (TrailingBlanksIgnored(line.key(), line.value())) {
        std::string_view trimmed = value;
        while (!trimmed.empty() && IsBlank(trimmed.back()))
            trimmed.remove_suffix(1);
        const std::string lowered = LowerCaseAscii(trimmed);
        const bool decidesCount = lowered.ends_with("|") || lowered.ends_with("+or+");
        const bool keepsQuotes =
            !trimmed.empty() && (trimmed.back() == '"' || trimmed.back() == '\'');
        if (!decidesCount && !keepsQuotes)
            value = trimmed;
    }
    return std::string(raw.substr(0, keyEnd)) + "=" + std::string(value);
}

// Removes the lines of an action or protected-item family that repeat an earlier one, and
// moves the family's later lines up so that the engine still reads all of them. A family is
// left alone where another line of the section already bears one of the new key names.
void RemoveRepeatedLines(const SectionView& view,
                         std::map<std::string_view, std::map<int, int>>& families,
                         std::vector<std::optional<std::string>>& out, FixResult& result) {
    for (const std::string_view family : DuplicateCheckedFamilies) {
        const std::vector<const SourceLine*>& lines = view.family(family);
        const std::vector<std::size_t> repeated =
            RepeatedLines(lines, IsExpressionFamily(view, family));
        if (repeated.empty())
            continue;
        bool clash = false;
        for (std::size_t i = 0; i < view.entries().size(); ++i) {
            const SourceLine* entry = view.entries()[i];
            if (view.firstWithKeyOf(i) == entry || !out[entry->number - 1])
                continue; // read, or removed as an exact repetition of its key
            const KeyName name = ClassifyKey(entry->key());
            clash = clash || (name.kind == KeyKind::Numbered && name.family == family &&
                              name.number <= static_cast<int>(lines.size()));
        }
        if (clash)
            continue;
        std::map<int, int>& numbers = families[family];
        std::size_t r = 0;
        int next = 1;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const int index = lines[i]->number - 1; // lines are numbered from 1 in file order
            numbers.erase(static_cast<int>(i) + 1);
            if (r < repeated.size() && repeated[r] == i) {
                ++r;
                out[index].reset();
                ++result.removedLines;
                continue;
            }
            if (static_cast<int>(i) + 1 != next) {
                const std::string& text = *out[index];
                out[index] =
                    std::string(family) + std::to_string(next) + text.substr(text.find('='));
                ++result.renamedKeys;
            }
            numbers.emplace(next++, index);
        }
    }
}

} // namespace

FixResult FixPlugin(std::string_view ansiBytes, const FixOptions& options) {
    const PluginSource source = ReadPluginSource(ansiBytes);
    const std::vector<std::string_view> raw = SplitPhysicalLines(ansiBytes);
    const std::size_t firstLf = ansiBytes.find('\n');
    const std::string lineEnd =
        firstLf != std::string_view::npos && firstLf > 0 && ansiBytes[firstLf - 1] == '\r' ? "\r\n"
                                                                                           : "\n";
    const bool finalLineEnd = !ansiBytes.empty() && ansiBytes.back() == '\n';

    FixResult result;
    std::vector<std::optional<std::string>> out(raw.begin(), raw.end());
    for (std::size_t i = 0; i < source.lines.size(); ++i) {
        const SourceLine& line = source.lines[i];
        if (line.kind == LineKind::NoEquals && Trim(line.text).empty()) {
            out[i] = std::string(); // blanks only: the reader drops the line anyway
        } else if (line.kind == LineKind::Entry && source.sections[line.section].duplicateOf < 0) {
            out[i] = TidyEntry(raw[i], line);
        }
        if (out[i] != std::string(raw[i]))
            ++result.changedLines;
    }
    for (const SourceSection& section : source.sections) {
        if (section.duplicateOf >= 0)
            continue;
        const SectionView view(source, section);
        std::map<std::string_view, std::map<int, int>> families; // family -> number -> line
        for (const int index : section.lines) {
            const SourceLine& line = source.lines[index];
            const SourceLine* first = view.find(line.key());
            if (first != &line) {
                if (first->value() == line.value()) {
                    out[index].reset();
                    ++result.removedLines;
                }
                continue;
            }
            const KeyName name = ClassifyKey(line.key());
            if (name.kind == KeyKind::Numbered)
                families[name.family].emplace(name.number, index);
        }
        RemoveRepeatedLines(view, families, out, result);
        if (!options.renumber)
            continue;
        for (const auto& [family, numbers] : families) {
            // Lines refer to plug-in variables by number ("%3%"): renumbering them would
            // change what those lines say.
            if (family == "Var")
                continue;
            int next = 1;
            for (const auto& [number, index] : numbers) {
                if (number != next) {
                    const std::string& text = *out[index];
                    out[index] =
                        std::string(family) + std::to_string(next) + text.substr(text.find('='));
                    ++result.renamedKeys;
                }
                ++next;
            }
        }
    }
    result.lines = out;
    for (std::size_t i = 0; i < out.size(); ++i) {
        if (!out[i])
            continue;
        result.bytes += *out[i];
        if (i + 1 < out.size() || finalLineEnd)
            result.bytes += lineEnd;
    }
    return result;
}

std::string FixDiff(std::string_view ansiBytes, const FixResult& fixed, const std::string& name) {
    const std::vector<std::string_view> raw = SplitPhysicalLines(ansiBytes);
    const std::size_t count = std::min(raw.size(), fixed.lines.size());
    auto same = [&](std::size_t i) { return fixed.lines[i] && *fixed.lines[i] == raw[i]; };
    constexpr std::size_t Context = 3;
    std::string diff;
    std::size_t i = 0;
    while (i < count) {
        if (same(i)) {
            ++i;
            continue;
        }
        // A hunk: from the context before this change to the context after the last change
        // that lies within twice the context of the one before.
        const std::size_t begin = i >= Context ? i - Context : 0;
        std::size_t end = i; // one past the last changed line
        for (std::size_t j = i; j < count && j < end + 2 * Context + 1; ++j)
            if (!same(j))
                end = j + 1;
        const std::size_t stop = std::min(count, end + Context);
        std::string body;
        std::size_t oldLines = 0;
        std::size_t newLines = 0;
        // Removed and changed lines of a run first, then their replacements, as diff shows them.
        std::size_t j = begin;
        while (j < stop) {
            if (same(j)) {
                body += " " + AnsiToUtf8(raw[j]) + "\n";
                ++oldLines;
                ++newLines;
                ++j;
                continue;
            }
            std::size_t runEnd = j;
            while (runEnd < stop && !same(runEnd))
                ++runEnd;
            for (std::size_t k = j; k < runEnd; ++k, ++oldLines)
                body += "-" + AnsiToUtf8(raw[k]) + "\n";
            for (std::size_t k = j; k < runEnd; ++k)
                if (fixed.lines[k]) {
                    body += "+" + AnsiToUtf8(*fixed.lines[k]) + "\n";
                    ++newLines;
                }
            j = runEnd;
        }
        // The new file's first line number counts the lines removed before the hunk.
        std::size_t newStart = 0;
        for (std::size_t k = 0; k < begin; ++k)
            newStart += fixed.lines[k] ? 1 : 0;
        auto range = [](std::size_t start, std::size_t lines) {
            return std::to_string(lines == 0 ? start : start + 1) + "," + std::to_string(lines);
        };
        if (diff.empty())
            diff = "--- " + name + "\n+++ " + name + "\n";
        diff += "@@ -" + range(begin, oldLines) + " +" + range(newStart, newLines) + " @@\n" + body;
        i = stop;
    }
    return diff;
}

} // namespace authoring
