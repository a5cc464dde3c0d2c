/*
 * Imports a Winapp2.ini file. ReadWinapp2File parses it. Each entry that passes the name mask and
 * is the first of its name goes through ConvertWinapp2Entry. WriteWinapp2Plugin then writes each
 * converted entry into the output folder, under a file name unique within this run. Two sets
 * ordered by AnsiCompareText persist across the loop: one for entry names already seen, one for
 * file names already handed out. Each refused, skipped or noted entry bumps one counter and
 * appends one report line.
 */
#include "authoring/winapp2/Winapp2Import.h"

#include "common/Text.h"
#include "pluginfile/ENCBIGINI.h"

#include <set>

namespace {

// Strings that AnsiCompareText calls equal count as one element of the sets below.
struct FoldedLess {
    bool operator()(const std::string& a, const std::string& b) const {
        return AnsiCompareText(a, b) < 0;
    }
};

// "Name.sig", then "Name (2).sig"... for names that made the same file name earlier.
std::string UniqueFileName(const std::string& fileName, std::set<std::string, FoldedLess>& used) {
    std::string candidate = fileName;
    // Assumes fileName ends in the four characters ".sig", as Winapp2FileName returns. For
    // example, with "Foo.sig" and "Foo (2).sig" already used, n tries 2 and then 3 and returns
    // "Foo (3).sig".
    const std::string base = fileName.substr(0, fileName.size() - 4);
    for (int n = 2; used.count(candidate); ++n)
        candidate = base + " (" + std::to_string(n) + ").sig";
    // The name stays reserved even when the caller then skips writing it, so a later colliding
    // name still gets a numbered variant.
    used.insert(candidate);
    return candidate;
}

// Notes {"a", "b"} give "a; b", and an empty list gives "".
std::string JoinNotes(const std::vector<std::string>& notes) {
    std::string joined;
    for (const std::string& note : notes)
        joined += (joined.empty() ? "" : "; ") + note;
    return joined;
}

} // namespace

std::string Winapp2ImportReport::Summary() const {
    std::string text = "Konvertiert: " + std::to_string(converted) +
                       " (davon mit Hinweisen: " + std::to_string(withNotes) +
                       "), nicht konvertiert: " + std::to_string(notConverted);
    if (skippedExisting > 0)
        text += ", nicht geschrieben (Datei vorhanden): " + std::to_string(skippedExisting);
    return text;
}

void WriteWinapp2Plugin(const Winapp2Conversion& conversion, const std::filesystem::path& file) {
    TEncBigIniFile ini;
    ini.SetFileName(file.string());
    TStringList sections;
    // Every existing section is erased, so after the flush the file holds only section "1" with
    // the converted lines.
    ini.ReadSections(sections);
    for (const TStringList::Item& section : sections)
        ini.EraseSection(section.text);
    TStringList lines;
    for (const std::string& line : conversion.lines)
        lines.Add(line);
    ini.WriteSectionValues("1", lines);
    ini.FlushFile();
}

std::optional<Winapp2ImportReport> ImportWinapp2File(const std::filesystem::path& file,
                                                     const Winapp2ImportOptions& options) {
    const std::optional<std::vector<Winapp2Entry>> entries = ReadWinapp2File(file);
    if (!entries || entries->empty())
        return std::nullopt;
    std::filesystem::create_directories(options.outFolder);
    Winapp2ImportReport report;
    std::set<std::string, FoldedLess> seenNames;
    std::set<std::string, FoldedLess> usedFiles;
    for (const Winapp2Entry& entry : *entries) {
        // The mask is tested before the duplicate check, so an entry outside the mask never claims
        // its name.
        if (!options.onlyPattern.empty() && !MatchesMask(entry.name, options.onlyPattern))
            continue;
        const std::string label = "[" + entry.section + "]";
        // A later entry with an already seen name is refused, and the report line cites that later
        // entry's own line.
        if (!seenNames.insert(entry.name).second) {
            ++report.notConverted;
            report.lines.push_back(label +
                                   ": nicht konvertiert: der Name kommt in der Datei "
                                   "schon vor (Zeile " +
                                   std::to_string(entry.line) + ")");
            continue;
        }
        const Winapp2Conversion conversion = ConvertWinapp2Entry(entry);
        if (!conversion.converted) {
            ++report.notConverted;
            report.lines.push_back(label + ": nicht konvertiert: " + conversion.refusal);
            continue;
        }
        // Different names can sanitize alike: "A:b" and "A?b" both give "A_b.sig", so the second
        // becomes "A_b (2).sig".
        const std::filesystem::path target =
            options.outFolder / UniqueFileName(conversion.fileName, usedFiles);
        if (!options.force && std::filesystem::exists(target)) {
            ++report.skippedExisting;
            report.lines.push_back(label + ": Datei " + target.filename().string() +
                                   " existiert bereits (ersetzen mit --force)");
            continue;
        }
        try {
            WriteWinapp2Plugin(conversion, target);
        } catch (const std::exception& error) {
            ++report.notConverted;
            report.lines.push_back(label + ": nicht geschrieben: " + error.what());
            continue;
        }
        // An entry converted without notes adds to the count but leaves no report line.
        ++report.converted;
        if (!conversion.notes.empty()) {
            ++report.withNotes;
            report.lines.push_back(label + ": Hinweis: " + JoinNotes(conversion.notes));
        }
    }
    return report;
}
