/*
 * Builds the German "Form: …" hint that shows how a line of one action type and sub-type is
 * written. The action checks append it to their findings about too few or too many fields. Each
 * case picks a fixed form by the sub-type word, and some forms splice the written word in so that
 * one form covers several words. A type with no form here gives an empty string.
 */
#include "authoring/ActionFields.h"

namespace authoring {

std::string ActionFieldsHint(TActionTyp type, std::string_view subType) {
    // A std::string copy, so the word can be compared with literals and joined into the forms with
    // "+".
    const std::string s(subType);
    switch (type) {
    case atFile:
        if (s == "rename")
            return "Form: „file|rename|Ordner\\Datei|neuer Name“";
        if (s == "move" || s == "copy")
            return "Form: „file|" + s + "|Ordner\\Maske|Zielordner[|++]“";
        // Reached for delete, rebootdelete and any other word: the hint says that a line without
        // subfolders still needs some third field.
        return "Form: „file|" + s +
               "|Ordner\\Maske|++“ (ohne Unterordner ein beliebiges drittes "
               "Feld, z. B. „-“)";
    case atPath:
        // Only "deletepath" shows the optional INCLUDEPATH field, so "createpath" gives "Form:
        // „path|createpath|Ordner“".
        return "Form: „path|" + s + "|Ordner" + (s == "deletepath" ? "[|INCLUDEPATH]“" : "“");
    case atReg:
        if (s == "delkey")
            return "Form: „reg|delkey|Stamm|Schlüssel“";
        if (s == "delvalue")
            return "Form: „reg|delvalue|Stamm|Schlüssel|Wertname-Maske“";
        return "Form: „reg|setvalue|Stamm|Schlüssel|Wertname|s/n/b|Wert“";
    case atRegExport:
        if (s == "export")
            return "Form: „regex|export|Stamm|Schlüssel|Datei.reg“";
        return "Form: „regex|import|Datei.reg“";
    case atIni:
        if (s == "delsection")
            return "Form: „ini|delsection|Datei|Abschnitt“";
        if (s == "delvalue")
            return "Form: „ini|delvalue|Datei|Abschnitt|Schlüssel-Maske“";
        return "Form: „ini|setvalue|Datei|Abschnitt|Schlüssel|s/n/b|Wert“";
    case atProc:
        if (s == "kill")
            return "Form: „proc|kill|FILENAME/FULLPATH/HASH|Wert“";
        return "Form: „proc|" + s + "|Befehlszeile“";
    case atServ:
        return "Form: „serv|" + s + "|Dienstname“";
    case atCom:
        return "Form: „com|" + s + "|Datei“";
    case atLSP:
        return "Form: „lsp|kill|FILENAME/FULLPATH/HASH|Wert“";
    default:
        return {};
    }
}

} // namespace authoring
