// Checks of a plug-in's description: name and ID, the catalog it belongs to, its switches, and
// lines that need administrator rights without "AdminRequired".
#include "authoring/LintContext.h"
#include "authoring/PluginCatalogs.h"
#include "common/Text.h"
#include "engine/UMagicCleaner.h"
#include "system/QZBaseUtils.h"

namespace authoring {

namespace {

// Catalogs that users create take whole numbers above this one.
constexpr int UserCatalogsAbove = 300000;

// Accepts 36 characters, optionally inside one pair of braces (38 in all). Dashes must sit at 8,
// 13, 18 and 23 and every other character must be a hex digit, as in
// 12345678-9abc-def0-1234-56789abcdef0. A single brace, or braces around a wrong length, fails the
// size test.
bool IsGuid(std::string_view text) {
    if (text.size() == 38 && text.front() == '{' && text.back() == '}')
        text = text.substr(1, 36);
    if (text.size() != 36)
        return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? text[i] != '-' : HexDigitValue(text[i]) < 0)
            return false;
    }
    return true;
}

// A number counts as known if it is a built-in catalog or lies above 300000: 200008 and 300001
// pass, while 150000 and 300000 do not.
bool IsKnownCatalog(int number) {
    for (const PluginCatalog& catalog : PluginCatalogs())
        if (catalog.number == number)
            return true;
    return number > UserCatalogsAbove;
}

// A missing key gives no finding. The value is upper-cased, so "true" and "False" pass; any whole
// number such as "2" passes too, while "yes" is reported.
void CheckBoolean(const SectionView& view, std::string_view key, LintSink& sink) {
    const SourceLine* line = view.find(key);
    if (!line)
        return;
    const std::string value = UpperCaseAscii(line->value());
    if (!TryStrToInt(value) && value != "TRUE" && value != "FALSE")
        sink.reportValue(*line, Severity::Warning, "meta-bool",
                         Quoted(line->value()) + " ist kein Wahrheitswert; die Engine nimmt „0“. "
                                                 "1 oder 0 schreiben");
}

// The reason a line needs administrator rights, or empty.
std::string AdminReason(const FieldList& fields, TActionTyp type) {
    if (fields.empty())
        return {};
    switch (type) {
    // For a registry line the third field names the root key. A line needs rights only if that
    // root is recognised and is not HKEY_CURRENT_USER, so an unknown root or fewer than three
    // fields gives no reason.
    case atReg: {
        if (fields.size() < 3)
            return {};
        const uint32_t root = RootKeyFromName(fields[2].text);
        if (root != UnknownRootKey && RootKeyName(root) != "HKEY_CURRENT_USER")
            return "Registry außerhalb von HKEY_CURRENT_USER";
        return {};
    }
    // Service and LSP lines always need rights, whatever their fields say.
    case atServ:
        return "Dienste";
    case atLSP:
        return "Winsock-LSP";
    default:
        return {};
    }
}

} // namespace

// Findings that have no line of their own, such as a missing name, are reported on the section's
// header line.
void CheckMetadata(const SectionView& view, LintSink& sink) {
    const SourceLine& header = sink.source().lines[view.section().headerLine];
    const SourceLine* name = view.find("Name");
    if (!name || Trim(name->value()).empty())
        sink.report(header, 0, 0, Severity::Warning, "meta-name-missing",
                    "Schlüssel „Name“ fehlt oder ist leer; das Plug-in heißt dann „Unbenannt“");
    // Format 6 is a section with a "UID" key: the engine then reads the plug-in's ID from
    // "ID". Without "UID" (format 5) the engine reads no ID at all, which is valid.
    const SourceLine* uid = view.find("UID");
    const SourceLine* id = view.find("ID");
    const std::string idText = id ? Trim(id->value()) : std::string();
    // The finding goes on the ID line when that line exists but is blank, otherwise on the UID
    // line, so it always points at a line that is in the section.
    if (uid && idText.empty())
        sink.reportKey(id ? *id : *uid, Severity::Warning, "meta-id-missing",
                       "„UID“ steht, aber „ID“ fehlt oder ist leer; die Engine liest das Plug-in "
                       "dann im Format 5 ohne Kennung. Eine neue GUID als „ID“ eintragen");
    // Only a non-empty ID is tested, so a blank ID gets at most the missing-ID finding above and
    // never both.
    if (!idText.empty() && !IsGuid(idText))
        sink.reportValue(*id, Severity::Error, "meta-id-not-guid",
                         "ID " + Quoted(idText) +
                             " ist keine GUID; eine neue GUID im Format "
                             "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX} eintragen");
    if (const SourceLine* katalog = view.find("Katalog")) {
        const std::string text = Trim(katalog->value());
        // Any letter case of "true" or "false" passes, and an empty value is not reported.
        if (!EqualIgnoringAsciiCase(text, "true") && !EqualIgnoringAsciiCase(text, "false") &&
            !text.empty())
            sink.reportValue(*katalog, Severity::Warning, "meta-katalog",
                             "Die Engine liest „Katalog“ nur bei „true“ als Katalogeintrag; " +
                                 Quoted(text) + " gilt als „false“. „true“ oder „false“ schreiben");
    }
    if (const SourceLine* autoActivate = view.find("AutoActivate")) {
        const std::string text = Trim(autoActivate->value());
        if (!text.empty() && !TryStrToInt(text))
            sink.reportValue(*autoActivate, Severity::Warning, "meta-autoactivate",
                             Quoted(text) + " ist keine ganze Zahl; die Engine liest „0“");
    }
    if (const SourceLine* parent = view.find("Parent")) {
        const std::string text = Trim(parent->value());
        const std::optional<int32_t> number = TryStrToInt(text);
        // "Parent=abc" and "Parent=150000" are reported, "Parent=300001" and "Parent=10000" are
        // not, and an empty value is ignored.
        if (!text.empty() && (!number || !IsKnownCatalog(*number)))
            sink.reportValue(*parent, Severity::Warning, "meta-parent",
                             "Parent " + Quoted(text) +
                                 " ist weder ein Katalog des Hosts (10000 System … 200008 "
                                 "Wiederherstellen) noch eine eigene Nummer über 300000");
    }
    CheckBoolean(view, "PatternMatching", sink);
    CheckBoolean(view, "AdminRequired", sink);
    // The per-line search runs only when AdminRequired does not read as true; otherwise the
    // section already asks for rights.
    if (!view.readBool("AdminRequired")) {
        for (const std::string_view family : {"Action", "AntiAction"}) {
            const std::vector<const SourceLine*>& lines = view.family(family);
            const std::vector<FieldList>& fields = view.actionFields(family);
            const std::vector<TActionTyp>& types = view.actionTypes(family);
            // Fields and types are indexed by the line's position, so the view's three lists for a
            // family have to run in step, one entry per line.
            for (std::size_t i = 0; i < lines.size(); ++i) {
                const std::string reason = AdminReason(fields[i], types[i]);
                if (!reason.empty())
                    sink.reportValue(*lines[i], Severity::Warning, "meta-admin-required",
                                     reason + " brauchen Administratorrechte; ohne "
                                              "„AdminRequired=1“ schlägt die Zeile ohne "
                                              "Rechte fehl");
            }
        }
    }
}

} // namespace authoring
