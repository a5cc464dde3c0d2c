#include "editor/PluginTemplates.h"

#include <array>
#include <string_view>

namespace {

const std::string SeparatorLine = ";***********************************";

struct CatalogEntry {
    std::string_view displayText; // as the program's resources hold it, ending in "="
    int number;
};

// In the order they are added; the sorted map puts them in alphabetical order.
constexpr std::array<CatalogEntry, 19> Catalogs{{
    {"System=", 10000},
    {"Recycler=", 20000},
    {"Internet=", 30000},
    {"Unterhaltung=", 40000},
    {"Tweak=", 50000},
    {"Phone Home=", 60000},
    {"Import=", 70000},
    {"Tools=", 80000},
    {"Anwendungen=", 100000},
    {"Pro Scripte=", 90000},
    {"Antivirus=", 200000},
    {"Sicherung=", 200001},
    {"Bilder/Fotos=", 200002},
    {"CD/DVD=", 200003},
    {"Google Chrome=", 200004},
    {"Filesharing=", 200005},
    {"Kompression=", 200006},
    {"Office=", 200007},
    {"Wiederherstellen=", 200008},
}};

std::string AsciiUpper(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return text;
}

} // namespace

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

std::vector<std::string> MalwareEntryLines(int number) {
    return {
        "[" + std::to_string(number) + "]", "Name=", "Wert=", "Hilfe=", "Kategorie=Spionage", ""};
}

void InitCatalogMap(TStringList& map) {
    map.Clear();
    map.SetSorted(true);
    for (const CatalogEntry& catalog : Catalogs)
        map.Add(AsciiUpper(std::string(catalog.displayText) + std::to_string(catalog.number)));
}
