// Checks of indicator lines ("Indicator…", "AntiIndicator…"): alternatives joined by "+or+",
// each a registry test, a Windows version or a path.
#include "authoring/ActionFields.h"
#include "authoring/LintContext.h"
#include "common/Text.h"
#include "engine/OsIndicatorNames.h"
#include "system/QZBaseUtils.h"

namespace authoring {

namespace {

// "OSW7", "OSWIN10": a word that can only have been meant as a version name.
bool LooksLikeOsName(std::string_view text) {
    // At least 3 characters starting with "os", then only ASCII letters and digits. So "OSW7" and
    // "OSWIN10" qualify, while "OS" and "OS-W7" do not.
    if (text.size() < 3 || !StartsTextAscii("os", text))
        return false;
    for (const char c : text)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')))
            return false;
    return true;
}

// A case-insensitive search of the known version names; a known name produces no finding.
bool IsOsIndicatorName(std::string_view text) {
    for (const OsIndicatorName& os : OsIndicatorNames)
        if (SameTextAscii(os.name, text))
            return true;
    return false;
}

// The version a misspelt name means. Windows 11 reports itself as Windows 10, and OSW10 holds
// there: a name for 10 or 11 means OSW10, not a name that only looks alike.
std::string OsNameHint(std::string_view text) {
    // The digits are collected from the whole text. So "OSW11", "OSWIN10" and even "OS1X1" all
    // produce the OSW10 hint before any near-name search.
    std::string digits;
    for (const char c : text)
        if (c >= '0' && c <= '9')
            digits += c;
    if (digits == "10" || digits == "11")
        return "Gemeint ist wohl „OSW10“; es gilt unter Windows 10 und Windows 11";
    std::vector<std::string_view> names;
    for (const OsIndicatorName& os : OsIndicatorNames)
        names.push_back(os.name);
    // The key maps each candidate to its os value, so that ClosestName can tell which version a
    // name stands for; a name not in the table gives -1.
    const std::string closest = ClosestName(text, names, [](std::string_view name) {
        for (const OsIndicatorName& os : OsIndicatorNames)
            if (SameTextAscii(os.name, name))
                return static_cast<int>(os.os);
        return -1;
    });
    if (closest.empty())
        return "Bekannt sind OSWXP, OSVISTA, OSW7, OSW8, OSW81, OSW10 und ältere";
    return "Gemeint ist wohl " + Quoted(closest);
}

// The first piece decides the kind. A known root means a registry test. An unknown name starting
// with "hk" is reported as a root. An OS-like name is checked against the versions. Anything else
// is a path, which must not contain "|". `base` turns the alternative-relative piece offsets into
// line positions.
void CheckAlternative(const SourceLine& line, const Field& alternative, LintSink& sink) {
    const std::size_t base = line.valueOffset + alternative.offset;
    const FieldList pieces = SplitFields(alternative.text, "|");
    auto at = [&](const Field& piece, Severity severity, std::string_view id,
                  std::string_view text) {
        sink.report(line, base + piece.offset, piece.text.size(), severity, id, text);
    };
    // CheckIndicatorLines passes only non-empty alternatives here.
    const Field& first = pieces[0];
    if (RootKeyFromName(first.text) == UnknownRootKey) {
        if (StartsTextAscii("hk", first.text)) {
            at(first, Severity::Error, "indicator-unknown-root",
               "Unbekannter Registry-Stamm " + Quoted(first.text) +
                   "; die Engine prüft die Zeile als Dateipfad. " + RootNameHint(first.text));
            return;
        }
        if (LooksLikeOsName(first.text)) {
            if (!IsOsIndicatorName(first.text)) {
                at(first, Severity::Error, "indicator-unknown-os",
                   "Unbekannte Windows-Version " + Quoted(first.text) +
                       "; die Engine prüft sie als Dateipfad, der nie existiert. " +
                       OsNameHint(first.text));
                return;
            }
        } else if (const std::size_t bar = alternative.text.find('|');
                   bar != std::string_view::npos) {
            // The kind is decided on the first piece, the existence test takes the whole text.
            sink.report(
                line, base + bar, 1, Severity::Error, "indicator-path-bar",
                "Ein Pfad als Voraussetzung darf kein „|“ enthalten: die Engine prüft den ganzen "
                "Text " +
                    Quoted(alternative.text) +
                    " als Pfad, den es nie gibt. Den Pfad ohne „|“ schreiben oder Bedingungen mit "
                    "„+or+“ verbinden");
        }
        // Reached for known version names and for paths without "|"; neither raises a finding.
        return;
    }
    // For example, "HKCU|Software|Name|s" has 4 pieces, so the finding marks the fourth piece.
    // More than 5 pieces is marked at the same piece.
    if (pieces.size() == 4 || pieces.size() > 5) {
        at(pieces[3], Severity::Error, "indicator-registry-pieces",
           "Vergleich braucht genau 5 Felder „Stamm|Schlüssel|Wert|s/n/b|Vergleichswert“, hier " +
               std::to_string(pieces.size()) + "; so ist der Vergleich nie erfüllt");
        return;
    }
    // 1 to 3 pieces are not checked further here.
    if (pieces.size() != 5)
        return;
    // These are the same kind rules as for action lines; the value is parsed once for both "n" and
    // "b".
    const std::string kind = LowerCaseAscii(pieces[3].text);
    const std::optional<int32_t> number = TryStrToInt(pieces[4].text);
    if (kind != "s" && kind != "n" && kind != "b")
        at(pieces[3], Severity::Error, "indicator-value-kind",
           "Wertart " + Quoted(pieces[3].text) +
               " unbekannt; erlaubt sind s (Text), n (Zahl) und b (0 oder 1)");
    else if (kind == "n" && !number)
        at(pieces[4], Severity::Error, "indicator-not-number",
           "Vergleichswert " + Quoted(pieces[4].text) + " ist keine ganze Zahl (Wertart n)");
    else if (kind == "b" && (!number || (*number != 0 && *number != 1)))
        at(pieces[4], Severity::Error, "indicator-not-bool",
           "Vergleichswert " + Quoted(pieces[4].text) +
               " passt nicht zur Wertart b; 0 oder 1 "
               "schreiben");
}

} // namespace

// Each line is split on "+or+", and a line with no alternatives is reported once. An empty
// alternative, as in "A+or++or+B", is marked with length 0 at its offset. The other alternatives
// are still checked.
void CheckIndicatorLines(const SectionView& view, LintSink& sink) {
    for (const std::string_view family : {"Indicator", "AntiIndicator"}) {
        for (const SourceLine* line : view.family(family)) {
            const FieldList alternatives = SplitFields(line->value(), "+or+");
            if (alternatives.empty()) {
                sink.reportValue(*line, Severity::Error, "indicator-empty",
                                 "Leere Voraussetzung ist nie erfüllt, das Plug-in läuft nie; "
                                 "Zeile ausfüllen oder entfernen");
                continue;
            }
            for (const Field& alternative : alternatives) {
                if (alternative.text.empty()) {
                    sink.report(*line, line->valueOffset + alternative.offset, 0, Severity::Error,
                                "indicator-empty-alternative",
                                "Leere Alternative bei „+or+“ ist nie erfüllt; das überzählige "
                                "„+or+“ entfernen");
                    continue;
                }
                CheckAlternative(*line, alternative, sink);
            }
        }
    }
}

} // namespace authoring
