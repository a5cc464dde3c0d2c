/*
 * Supplies the text the editor inserts for new content: a commented skeleton of a plug-in section,
 * a numbered section with empty Name, Wert and Hilfe keys, GUID text that turns a failure into an
 * empty string, and a sorted map from upper-cased catalog display names to catalog numbers. The
 * functions share no state; callers pass the GUID text and date in.
 */
#include "editor/PluginTemplates.h"

#include "authoring/PluginCatalogs.h"
#include "system/QZBaseUtils.h"

#include <exception>
#include <string_view>

namespace {

const std::string SeparatorLine = ";***********************************";

// Only ASCII letters change; UTF-8 umlaut bytes lie outside 'a' to 'z' and pass through whole.
std::string AsciiUpper(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return text;
}

} // namespace

// Any std::exception from NewGUIDText yields an empty string, so the skeleton's "ID=" line is left
// empty instead of the call failing.
std::string NewGuidTextOrEmpty() {
    try {
        return NewGUIDText();
    } catch (const std::exception&) {
        return {};
    }
}

// Lines without line ends, for the caller to join; guidText and shortDate are appended to "ID="
// and "LastModified=" as given.
std::vector<std::string> PluginSkeletonLines(const std::string& guidText,
                                             const std::string& shortDate) {
    return {
        ";Eine Datei kann durchaus mehrere Plugins enthalten. Die Nummer des Plugins muss "
        "fortlaufend, bei 1 beginnend, in eckigen Klammern angegeben werden.",
        "[1]",
        ";Name für das Plugin",
        "Name=",
        ";Eine eindeutige ID für das Plugin (GUID)",
        "ID=" + guidText,
        ";Kurzer Hilfetext für das Plugin",
        "ShortHelp=",
        ";ID des Katalogs z.B. 10000 für System oder 70000 für Import",
        ";Wenn Sie einen Katalog erstellen, legen Sie hier einen positiven Ganzzahlenwert > "
        "300000 fest",
        "Parent=",
        ";Name einer Icon-Datei z.B. Real.ico",
        ";Die Datei muss sich im Plugin Verzeichnis befinden",
        "Symbol=",
        SeparatorLine,
        ";Optional Variablen. Nummerierung von 1 beginnend",
        ";Var1=",
        SeparatorLine,
        ";Optional Voraussetzung die erfüllt sein muss.",
        ";Nummerierung von 1 beginnend",
        ";Indicator1=",
        SeparatorLine,
        ";Aktionen Nummerierung von 1 beginnend",
        ";Action1=",
        SeparatorLine,
        ";Schützen Sie bestimmte Dateien, Pfade oder Registry Schlüssel vor dem Löschen",
        ";Protect(optional) Nummerierung von 1 beginnend",
        ";Falls Sie direkt einen Regulären Ausdruck angeben, müssen Sie einen Eintrag "
        "\"PatternMatching=True\" hinzufügen.",
        ";Protect1=",
        ";PatternMatching=True",
        SeparatorLine,
        ";Name des Autors",
        "Author=",
        ";Zuletzt geändert",
        "LastModified=" + shortDate,
    };
}

// The trailing empty string leaves a blank line after the entry: number 3 gives "[3]", the four
// keys and "".
std::vector<std::string> MalwareEntryLines(int number) {
    return {
        "[" + std::to_string(number) + "]", "Name=", "Wert=", "Hilfe=", "Kategorie=Spionage", ""};
}

// The map is emptied first, so a repeated call rebuilds it instead of adding to it; AsciiUpper
// touches only the name, since digits and "=" have no case.
void InitCatalogMap(TStringList& map) {
    map.Clear();
    map.SetSorted(true);
    // Each display name is a resource text that ends in "=": "System=" becomes SYSTEM=10000.
    for (const PluginCatalog& catalog : PluginCatalogs())
        map.Add(
            AsciiUpper(std::string(catalog.displayName) + "=" + std::to_string(catalog.number)));
}
