#include "authoring/winapp2/Winapp2Conversion.h"

#include "authoring/winapp2/Winapp2Draft.h"
#include "common/Text.h"

#include <array>
#include <set>

namespace {

// Keys of the source format that this conversion reads.
// "Default" says whether a cleaner is ticked at first; a plug-in has no such switch.
constexpr std::array<std::string_view, 10> KnownFamilies{
    "FileKey",  "RegKey",  "ExcludeKey", "DetectFile", "Detect",
    "DetectOS", "Warning", "LangSecRef", "Section",    "Default"};

// A key of another name is left out; one that may name a condition or an exclusion would make
// the entry apply to more or keep less, so it refuses the entry.
void CheckUnknownKeys(const Winapp2Entry& entry, Winapp2Draft& draft) {
    for (const Winapp2Key& key : entry.keys) {
        bool known = false;
        for (std::string_view family : KnownFamilies)
            known = known || IsWinapp2FamilyKey(key.name, family);
        if (known)
            continue;
        if (StartsTextAscii("Detect", key.name) || StartsTextAscii("Exclude", key.name) ||
            StartsTextAscii("Special", key.name))
            draft.Refuse("unbekannte Bedingung oder Ausnahme " + key.name);
        else
            draft.Note(key, "unbekannter Schlüssel, ausgelassen");
    }
}

// The lines of one family, numbered from 1. A line that repeats an earlier one (two keys of
// the entry that say the same) is written once: the engine would only do the work twice.
void AddNumbered(std::vector<std::string>& lines, std::string_view family,
                 const std::vector<std::string>& values) {
    int number = 0;
    std::set<std::string> written;
    for (const std::string& value : values) {
        if (value.starts_with(";"))
            lines.push_back(value);
        else if (written.insert(AnsiLowerCase(value)).second)
            lines.push_back(std::string(family) + std::to_string(++number) + "=" + value);
    }
}

} // namespace

Winapp2Conversion ConvertWinapp2Entry(const Winapp2Entry& entry) {
    Winapp2Conversion result;
    result.name = entry.name;
    result.fileName = Winapp2FileName(entry.name);
    result.id = Winapp2PluginId(entry.name);

    Winapp2Draft draft;
    CheckUnknownKeys(entry, draft);
    ConvertDetections(entry, draft);
    ConvertDetectOS(entry, draft);
    ConvertExcludeKeys(entry, draft);
    ConvertFileKeys(entry, draft);
    ConvertRegKeys(entry, draft);
    bool anyAction = false;
    for (const std::string& action : draft.actions)
        anyAction = anyAction || !action.starts_with(";");
    if (!anyAction)
        draft.Refuse("keine Aktion ist umsetzbar");
    result.notes = draft.notes;
    if (!draft.refusal.empty()) {
        // The notes say why the keys that would have made the entry were left out.
        result.refusal = draft.refusal;
        for (std::size_t i = 0; i < draft.notes.size(); ++i)
            result.refusal += (i == 0 ? " (" : "; ") + draft.notes[i];
        if (!draft.notes.empty())
            result.refusal += ")";
        return result;
    }
    if (!FitsPluginCodePage(entry.name))
        result.notes.push_back("Name: Zeichen außerhalb von cp1252 wurden ersetzt");

    std::vector<std::string>& lines = result.lines;
    lines.push_back(";Importiert aus Winapp2.ini (CC BY-SA), Eintrag [" + entry.section + "]");
    for (const std::string& note : result.notes)
        lines.push_back(";Hinweis: " + note);
    lines.push_back("Name=" + entry.name);
    // "UID" makes the engine read the ID (format 6).
    lines.push_back("UID=");
    lines.push_back("ID=" + result.id);
    if (const Winapp2Key* warning = entry.Find("Warning")) {
        lines.push_back(";Warnung: " + warning->value);
        lines.push_back("ShortHelp=" + warning->value);
    }
    lines.push_back("Parent=" + std::to_string(Winapp2CatalogNumber(entry)));
    if (draft.adminRequired)
        lines.push_back("AdminRequired=1");
    if (!draft.protects.empty())
        lines.push_back("PatternMatching=1"); // the protected items are expressions
    AddNumbered(lines, "Indicator", draft.indicators);
    AddNumbered(lines, "Action", draft.actions);
    AddNumbered(lines, "Protect", draft.protects);
    result.converted = true;
    return result;
}

std::vector<std::string> Winapp2PluginText(const Winapp2Conversion& conversion) {
    std::vector<std::string> text{"[1]"};
    text.insert(text.end(), conversion.lines.begin(), conversion.lines.end());
    text.push_back("");
    return text;
}
