// Checks of the file's shape: lines the reader drops, sections and keys the engine never reads,
// numbered families that stop early, bytes the code page misreads.
#include "authoring/LintContext.h"
#include "authoring/PluginKeys.h"
#include "common/Text.h"

#include <algorithm>
#include <iterator>
#include <utility>
#include <vector>

namespace authoring {

namespace {

// "[1] " or " [1]": the blanks keep the reader from taking it for a header.
bool IsHeaderWithBlanks(const SourceLine& line) {
    // A trimmed text that differs from the raw text means the line had blanks at an edge. For
    // example, " [1]" trims to "[1]", at least two characters framed by brackets, so it counts.
    // "[1]" itself does not count, because nothing was trimmed.
    const std::string trimmed = Trim(line.text);
    return trimmed != line.text && trimmed.size() >= 2 && trimmed.front() == '[' &&
           trimmed.back() == ']';
}

} // namespace

// Reports, in line order, each line the reader set aside, then each section that repeats an
// earlier name. All these findings use column 0 and length 0, so they mark the whole line.
void CheckStructure(const PluginSource& source, LintSink& sink) {
    for (const SourceLine& line : source.lines) {
        // Only dropped lines are of interest here: those before any section and those without "=".
        // Headers, keys and comments pass untouched.
        if (line.kind != LineKind::OutsideSection && line.kind != LineKind::NoEquals)
            continue;
        // Tested first for both kinds, so a bracketed line with edge blanks gets only the header
        // finding and not also outside-section or line-without-equals.
        if (IsHeaderWithBlanks(line)) {
            sink.report(line, 0, 0, Severity::Error, "header-blanks",
                        "Abschnittskopf mit Leerzeichen am Rand wird nicht als Abschnitt erkannt; "
                        "die Leerzeichen vor „[“ und nach „]“ entfernen");
        } else if (line.kind == LineKind::OutsideSection) {
            sink.report(line, 0, 0, Severity::Error, "outside-section",
                        "Zeile vor dem ersten Abschnitt wird ignoriert; einen Abschnittskopf wie "
                        "„[1]“ davor setzen");
        } else if (!Trim(line.text).empty()) {
            // Lines without "=" that are empty or blank are skipped by the condition above. Only
            // lines with visible text get this finding, and only as a warning rather than an
            // error.
            sink.report(line, 0, 0, Severity::Warning, "line-without-equals",
                        "Zeile ohne „=“ wird ignoriert; „Schlüssel=Wert“ schreiben oder mit „;“ "
                        "auskommentieren");
        }
    }
    // duplicateOf holds the index of the earlier section with the same name and is negative for a
    // first occurrence. So each repeat is reported once, at its own header, and names the line of
    // the first header.
    for (const SourceSection& section : source.sections) {
        if (section.duplicateOf < 0)
            continue;
        // headerLine indexes source.lines, while number is the line number shown to the author in
        // the message.
        const SourceSection& first = source.sections[section.duplicateOf];
        sink.report(source.lines[section.headerLine], 0, 0, Severity::Error, "duplicate-section",
                    "Abschnitt [" + section.name + "] gibt es schon in Zeile " +
                        std::to_string(source.lines[first.headerLine].number) +
                        "; die Engine liest nur den ersten, diesen umbenennen oder mit dem "
                        "ersten zusammenführen");
    }
}

// Emits one finding per recorded encoding problem, in the order the reader stored them;
// problem.line indexes source.lines.
void CheckEncoding(const PluginSource& source, LintSink& sink) {
    for (const EncodingProblem& problem : source.encodingProblems) {
        const SourceLine& line = source.lines[problem.line];
        switch (problem.kind) {
        case EncodingProblem::Utf8Bom:
            // A byte-order mark has no column, so it is reported with offset and length 0, like
            // the structure findings.
            sink.report(line, 0, 0, Severity::Error, "encoding-utf8-bom",
                        "Datei beginnt mit einer UTF-8-Markierung (BOM); die Engine liest ANSI, "
                        "die erste Zeile ist für sie kein Abschnittskopf. Als ANSI speichern");
            break;
        case EncodingProblem::Utf8Text:
            // The other three kinds mark the character at problem.offset with a length of 1.
            sink.report(line, problem.offset, 1, Severity::Error, "encoding-utf8",
                        "Zeile ist UTF-8-kodiert; die Engine liest ANSI und sieht z. B. „Ã¤“ statt "
                        "„ä“. Die Datei als ANSI speichern");
            break;
        case EncodingProblem::UndefinedByte:
            sink.report(line, problem.offset, 1, Severity::Error, "encoding-undefined-byte",
                        "Zeichen gibt es in der ANSI-Codepage nicht; die Engine liest ein "
                        "Steuerzeichen. Das Zeichen ersetzen");
            break;
        case EncodingProblem::NotInCodePage:
            sink.report(line, problem.offset, 1, Severity::Error, "encoding-not-in-codepage",
                        "Zeichen gibt es in der ANSI-Codepage nicht; beim Speichern wird daraus "
                        "„?“. Das Zeichen ersetzen");
            break;
        }
    }
}

// Reports repeated keys and unread keys in one pass over the section's entries, collecting
// numbered keys per family on the way. A second pass then checks each family for numbers the
// engine never reaches because the run from 1 breaks.
void CheckSectionKeys(const SectionView& view, LintSink& sink) {
    // Families, each with the number and line of every well-formed numbered key.
    std::vector<std::pair<int, const SourceLine*>> families[std::size(KeyFamilies)];
    for (std::size_t i = 0; i < view.entries().size(); ++i) {
        const SourceLine* line = view.entries()[i];
        // firstWithKeyOf gives the first entry with the same key as entry i; for a first
        // occurrence it is the line itself.
        const SourceLine* first = view.firstWithKeyOf(i);
        if (first != line) {
            // With the same value, the line only repeats the first and is a warning. With a
            // different value, that value is lost, so it is an error.
            if (first->value() == line->value())
                sink.reportKey(*line, Severity::Warning, "duplicate-key-identical",
                               "Schlüssel " + Quoted(line->key()) +
                                   " steht mit demselben Wert "
                                   "schon in Zeile " +
                                   std::to_string(first->number) +
                                   "; die doppelte Zeile entfernen (--fix)");
            else
                sink.reportKey(*line, Severity::Error, "duplicate-key",
                               "Schlüssel " + Quoted(line->key()) + " steht schon in Zeile " +
                                   std::to_string(first->number) +
                                   "; die Engine liest nur den ersten, diese Zeile wird "
                                   "ignoriert. Neu nummerieren oder entfernen");
            // Repeated keys stop here: they are neither classified nor added to a family, so the
            // family check sees each key once.
            continue;
        }
        const KeyName name = ClassifyKey(line->key());
        switch (name.kind) {
        case KeyKind::Fixed:
        case KeyKind::Tolerated:
            break;
        case KeyKind::Numbered:
            // The family's position in KeyFamilies selects the slot in families.
            families[std::find(std::begin(KeyFamilies), std::end(KeyFamilies), name.family) -
                     std::begin(KeyFamilies)]
                .emplace_back(name.number, line);
            break;
        case KeyKind::LeadingZero:
            sink.reportKey(*line, Severity::Error, "key-leading-zero",
                           "Schlüssel " + Quoted(line->key()) +
                               " wird nie gelesen: die Nummer "
                               "steht ohne führende Null, also " +
                               Quoted(name.suggestion));
            break;
        case KeyKind::Blanks:
            sink.reportKey(*line, Severity::Error, "key-blanks",
                           "Leerzeichen vor dem Schlüssel: die Engine liest " +
                               Quoted(line->key()) + " nicht als " + Quoted(name.suggestion) +
                               ". Die Leerzeichen entfernen");
            break;
        case KeyKind::Unknown:
            // With a suggestion (a close known key) this is an error naming the likely key;
            // without one it is only a warning that the key is unread.
            if (!name.suggestion.empty())
                sink.reportKey(*line, Severity::Error, "unknown-key",
                               "Schlüssel " + Quoted(line->key()) +
                                   " wird von der Engine nicht gelesen; gemeint ist wohl " +
                                   Quoted(name.suggestion));
            else
                sink.reportKey(*line, Severity::Warning, "unread-key",
                               "Schlüssel " + Quoted(line->key()) +
                                   " wird von der Engine nicht gelesen");
            break;
        }
    }
    for (std::size_t f = 0; f < std::size(KeyFamilies); ++f) {
        const std::string_view family = KeyFamilies[f];
        std::vector<std::pair<int, const SourceLine*>>& numbers = families[f];
        // Sorting by number lets the loop below count the unbroken run 1, 2, 3, … from the start.
        std::sort(numbers.begin(), numbers.end());
        int read = 0;
        // read ends as the length of that run. For numbers {1, 2, 4, 5} it stops at 2, because the
        // third entry is 4, not 3.
        while (read < static_cast<int>(numbers.size()) && numbers[read].first == read + 1)
            ++read;
        // Each number beyond the run is reported and names the first missing key. With {1, 2, 4,
        // 5} in a family X, both 4 and 5 get family-gap naming "X3".
        for (const auto& [number, line] : numbers) {
            if (number <= read)
                continue;
            const std::string missing = std::string(family) + std::to_string(read + 1);
            // A read of 0 means number 1 is missing and the engine reads none of the family. For
            // example, {2, 3} gives family-start on both lines, each naming the family's key 1.
            if (read == 0)
                sink.reportKey(*line, Severity::Error, "family-start",
                               Quoted(line->key()) + " wird ignoriert: " + Quoted(missing) +
                                   " fehlt, die Engine liest keinen Schlüssel dieser Reihe. Ab 1 "
                                   "lückenlos nummerieren (--fix)");
            else
                sink.reportKey(*line, Severity::Error, "family-gap",
                               Quoted(line->key()) + " wird ignoriert: " + Quoted(missing) +
                                   " fehlt, die Engine liest nur " + std::string(family) +
                                   "1 bis " + std::string(family) + std::to_string(read) +
                                   ". Lückenlos nummerieren (--fix)");
        }
    }
}

} // namespace authoring
