// What the program itself writes passes the linter without a finding: the editor's skeleton
// filled in, and every line the action tree ("syntax.txt") inserts into a plug-in.
#include "authoring/PluginLinter.h"
#include "common/HostFile.h"
#include "common/Text.h"
#include "system/QZBaseUtils.h"
#include "tests/authoring/support/PluginBytes.h"

#include <gtest/gtest.h>

namespace {

using authoring::LintMessages;

std::string Describe(const LintMessages& messages) {
    std::string text;
    for (const auto& m : messages)
        text += std::to_string(m.line) + ":" + std::to_string(m.column) + " " + m.id + " " +
                m.message + "\n";
    return text;
}

// The skeleton of "Plug-In-Vorlage erzeugen" as the author fills it in: a name, a help text, a
// parent, one action; the ID line keeps the GUID the editor wrote.
const char* const FilledSkeleton =
    ";Eine Datei kann durchaus mehrere Plugins enthalten. Die Nummer des Plugins muss "
    "fortlaufend, bei 1 beginnend, in eckigen Klammern angegeben werden.\n"
    "[1]\n"
    ";Name für das Plugin\n"
    "Name=Firma Programm - Cache\n"
    ";Eine eindeutige ID für das Plugin (GUID)\n"
    "ID={3F2A9C1B-7D4E-4F80-A1B2-C3D4E5F60718}\n"
    ";Kurzer Hilfetext für das Plugin\n"
    "ShortHelp=Leert den Cache von Firma Programm.\n"
    ";ID des Katalogs z.B. 10000 für System oder 70000 für Import\n"
    ";Wenn Sie einen Katalog erstellen, legen Sie hier einen positiven Ganzzahlenwert > 300000 "
    "fest\n"
    "Parent=100000\n"
    ";Name einer Icon-Datei z.B. Real.ico\n"
    ";Die Datei muss sich im Plugin Verzeichnis befinden\n"
    "Symbol=\n"
    ";***********************************\n"
    ";Optional Variablen. Nummerierung von 1 beginnend\n"
    ";Var1=\n"
    ";***********************************\n"
    ";Optional Voraussetzung die erfüllt sein muss.\n"
    ";Nummerierung von 1 beginnend\n"
    ";Indicator1=\n"
    ";***********************************\n"
    ";Aktionen Nummerierung von 1 beginnend\n"
    "Action1=path|deletepath|%LOCALAPPDATA%\\Firma\\Programm\\Cache\n"
    ";***********************************\n"
    ";Schützen Sie bestimmte Dateien, Pfade oder Registry Schlüssel vor dem Löschen\n"
    ";Protect(optional) Nummerierung von 1 beginnend\n"
    ";Falls Sie direkt einen Regulären Ausdruck angeben, müssen Sie einen Eintrag "
    "\"PatternMatching=True\" hinzufügen.\n"
    ";Protect1=\n"
    ";PatternMatching=True\n"
    ";***********************************\n"
    ";Name des Autors\n"
    "Author=Vorname Nachname\n"
    ";Zuletzt geändert\n"
    "LastModified=13.12.2026\n";

TEST(LintOwnOutput, FilledInSkeletonGivesNoFinding) {
    const LintMessages messages =
        authoring::LintPluginBytes(lint_testing::PluginBytes(FilledSkeleton), "vorlage.sig");
    EXPECT_TRUE(messages.empty()) << Describe(messages);
}

struct SyntaxEntry {
    std::string group;
    std::string caption;
    std::string line;        // the inserted line
    std::string explanation; // after the first ";"
};

std::vector<SyntaxEntry> ReadSyntaxEntries() {
    const std::optional<std::string> bytes =
        ReadHostFileBytes(TRALVINE_SOURCE_DIR "/data/syntax.txt");
    std::vector<SyntaxEntry> entries;
    if (!bytes)
        return entries;
    std::string group;
    for (const TStringList::Item& item : SplitText(*bytes, "\n", true)) {
        const std::string& text = item.text;
        if (text.empty() || text[0] == ';')
            continue;
        if (text[0] == '[') {
            group = text.substr(1, text.size() - 2);
            continue;
        }
        const std::size_t eq = text.find('=');
        const std::string value = text.substr(eq + 1);
        const std::size_t semicolon = value.find(';');
        entries.push_back({group, text.substr(0, eq), value.substr(0, semicolon),
                           semicolon == std::string::npos ? "" : value.substr(semicolon + 1)});
    }
    return entries;
}

// A plug-in that holds the entry's line as the editor inserts it (numbered 1 of its kind),
// with what the entry says it needs: the variable it uses, the switch its explanation names.
std::string PluginWith(const SyntaxEntry& entry) {
    const std::string key = entry.line.substr(0, entry.line.find('='));
    std::string head[] = {"Name=Test", "UID=", "ID={6F9619FF-8B86-D011-B42D-00C04FC964FF}"};
    std::string text = "[1]\n";
    bool placed = false;
    for (std::string& line : head) {
        if (SameTextAscii(line.substr(0, line.find('=')), key)) {
            line = entry.line; // the entry gives the key its own value
            placed = true;
        }
        text += line + "\n";
    }
    if (placed)
        return text;
    if (entry.line.find("%1%") != std::string::npos && !StartsTextAscii("Var1=", entry.line))
        text += "Var1=%APPDATA%\\Firma\\Programm\n";
    if (FindTextIgnoreCase(entry.explanation, "Adminrechte") != std::string::npos)
        text += "AdminRequired=1\n";
    if (FindTextIgnoreCase(entry.explanation, "PatternMatching=True") != std::string::npos)
        text += "PatternMatching=True\n";
    return text + entry.line + "\n";
}

TEST(LintOwnOutput, EveryLineOfTheActionTreeGivesNoFinding) {
    const std::vector<SyntaxEntry> entries = ReadSyntaxEntries();
    ASSERT_GT(entries.size(), 80u);
    for (const SyntaxEntry& entry : entries) {
        if (entry.line.starts_with("["))
            continue; // a section header: the plug-in around every other entry
        const std::string plugin = PluginWith(entry);
        const LintMessages messages =
            authoring::LintPluginBytes(lint_testing::PluginBytes(plugin), "syntax.sig");
        EXPECT_TRUE(messages.empty()) << "[" << entry.group << "] " << entry.caption << "\n"
                                      << plugin << Describe(messages);
    }
}

} // namespace
