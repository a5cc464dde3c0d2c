// Checks of variables: "%NAME%" in the lines the engine substitutes, the plug-in's own
// "Var…" lines, and (with a machine) what resolves to nothing there.
#include "authoring/ActionFields.h"
#include "authoring/LintContext.h"
#include "common/Text.h"
#include "engine/GlobalVariableNames.h"
#include "engine/PathVariables.h"
#include "engine/UMagicCleaner.h"
#include "system/QZBaseUtils.h"

#include <optional>

namespace authoring {

namespace {

// One "%NAME%" occurrence in a line's value. name views into that value, so a token must not
// outlive the text it was found in. offset is its position within the value, not within the line.
struct Token {
    std::string_view name; // with its percent signs
    std::size_t offset = 0;
};

// Parentheses are allowed so that names such as "%PROGRAMFILES(X86)%" form a single token.
bool IsNameChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '(' || c == ')';
}

// Calls onToken for each "%NAME%" of the text, in order (without collecting them: every line of
// a large file is searched).
template <class OnToken> void ForEachVariableToken(std::string_view text, OnToken onToken) {
    std::size_t at = text.find('%');
    while (at != std::string_view::npos) {
        const std::size_t close = text.find('%', at + 1);
        if (close == std::string_view::npos)
            break;
        // This is the text between the two percent signs; if it is empty ("%%") or holds any other
        // character, it is not a token.
        const std::string_view name = text.substr(at + 1, close - at - 1);
        bool word = !name.empty();
        for (const char c : name)
            word = word && IsNameChar(c);
        if (word) {
            onToken(Token{text.substr(at, close - at + 1), at});
            // After a token, the search resumes past its closing sign, so two tokens never share a
            // percent sign.
            at = text.find('%', close + 1);
        } else {
            // When the span is not a name, its closing percent sign may open the next token. In
            // "50% off %WINDIR%" the span " off " is rejected, and the search resumes at its
            // closing "%", which then starts "%WINDIR%".
            at = close;
        }
    }
}

// Windows expands these in file and folder fields, but no other line knows them.
constexpr std::string_view EnvironmentNames[] = {"%USERPROFILE%",
                                                 "%SYSTEMDRIVE%",
                                                 "%PROGRAMDATA%",
                                                 "%ALLUSERSPROFILE%",
                                                 "%COMPUTERNAME%",
                                                 "%HOMEDRIVE%",
                                                 "%HOMEPATH%",
                                                 "%TMP%",
                                                 "%COMMONPROGRAMFILES%",
                                                 "%PROGRAMFILES(X86)%",
                                                 "%COMMONPROGRAMFILES(X86)%",
                                                 "%PROGRAMW6432%",
                                                 "%USERDOMAIN%"};

// Compared ignoring ASCII case, so "%tmp%" matches as well; the token keeps its percent signs, as
// the list entries do.
bool IsEnvironmentName(std::string_view name) {
    for (const std::string_view known : EnvironmentNames)
        if (EqualIgnoringAsciiCase(known, name))
            return true;
    return false;
}

// Matched against the engine's list of global names, again ignoring ASCII case and with the token
// passed whole, percent signs included.
bool IsKnownGlobal(std::string_view name) {
    for (const std::string_view known : KnownGlobalVariableNames())
        if (EqualIgnoringAsciiCase(known, name))
            return true;
    return false;
}

// A file or folder field of a file or path action: Windows expands environment names there.
bool ExpandsEnvironment(const SourceLine& line, std::size_t valueOffset) {
    // The fields are split from the value, so fields[2].offset is compared with the token's offset
    // within that same value.
    const FieldList fields = SplitFields(line.value(), "|");
    // With fewer than three fields there is no third field for Windows to expand in.
    if (fields.size() < 3)
        return false;
    const TActionTyp type = TMagicCleaner::ActionTypeOf(fields[0].text);
    // Only the start of the token is tested, and it must lie inside the third field of a file or
    // path action.
    return (type == atFile || type == atPath) && valueOffset >= fields[2].offset &&
           valueOffset < fields[2].offset + fields[2].text.size();
}

// Holds the section's Var count and the options while checkTokens walks each line. Number tokens
// are checked against the Var lines and known global names against the machine; anything else is
// reported as unknown.
class VariableChecker {
public:
    // varCount_ is the number of Var lines the view reads, the upper bound for "%k%" outside Var
    // lines.
    VariableChecker(const SectionView& view, LintSink& sink, const LintOptions& options)
        : sink_(sink), options_(options), varCount_(view.family("Var").size()) {}

    // `ownIndex`: the 1-based number of a Var line, which may use only earlier ones; 0 else.
    void checkTokens(const SourceLine& line, std::size_t ownIndex, bool actionLine) {
        ForEachVariableToken(line.value(), [&](const Token& token) {
            // Converted to a line position so the finding marks the token itself.
            const std::size_t offset = line.valueOffset + token.offset;
            const std::string_view inner = token.name.substr(1, token.name.size() - 2);
            // The digit test rejects signs such as "+1", so only plain digits count as a Var
            // reference.
            if (const std::optional<int32_t> k = TryStrToInt(inner);
                k && inner.find_first_not_of("0123456789") == std::string_view::npos) {
                checkNumber(line, offset, token.name, *k, ownIndex);
                return;
            }
            if (IsKnownGlobal(token.name)) {
                checkOnMachine(line, offset, token.name);
                return;
            }
            const std::string closest = ClosestName(token.name, KnownGlobalVariableNames());
            const std::string hint =
                closest.empty() ? std::string() : "; gemeint ist wohl " + Quoted(closest);
            // The environment warning needs three things: an action line, a name Windows knows,
            // and a token inside a file or folder field. Anything else unknown is an error. Both
            // carry the closest global name as a hint when one exists.
            if (actionLine && IsEnvironmentName(token.name) &&
                ExpandsEnvironment(line, token.offset))
                sink_.report(line, offset, token.name.size(), Severity::Warning, "var-environment",
                             Quoted(token.name) +
                                 " ist keine Pfadvariable der Engine; nur "
                                 "Windows löst sie hier als Umgebungsvariable "
                                 "auf. Eine Pfadvariable verwenden" +
                                 hint);
            else
                sink_.report(line, offset, token.name.size(), Severity::Error, "var-unknown",
                             "Unbekannte Variable " + Quoted(token.name) +
                                 "; weder globale Pfadvariable noch eigene Var-Nummer, sie "
                                 "bleibt wörtlich in der Zeile" +
                                 hint);
        });
    }

private:
    void checkNumber(const SourceLine& line, std::size_t offset, std::string_view name, int k,
                     std::size_t ownIndex) {
        // A Var line may use only the lines before it, so Var3 gets limit 2; other lines may use
        // every Var line that is read.
        const std::size_t limit = ownIndex > 0 ? ownIndex - 1 : varCount_;
        // A k of 0 or below never passes.
        if (k >= 1 && static_cast<std::size_t>(k) <= limit)
            return;
        std::string text;
        // Example with five Var lines: "%4%" in Var3 exceeds limit 2 but exists, so it gets the
        // ordering message. "%7%" exceeds varCount_ and gets the message naming Var1 to Var5.
        if (ownIndex > 0 && k >= 1 && static_cast<std::size_t>(k) <= varCount_)
            text = "Var" + std::to_string(ownIndex) + " darf nur frühere Variablen verwenden; " +
                   Quoted(name) + " bleibt wörtlich stehen";
        else
            text = Quoted(name) + " verweist auf Var" + std::to_string(k) +
                   ", die die Engine nicht liest (" +
                   (varCount_ == 0 ? std::string("keine Var-Schlüssel")
                                   : "gelesen: Var1 bis Var" + std::to_string(varCount_)) +
                   "); die Variable anlegen oder die Nummer berichtigen";
        sink_.report(line, offset, name.size(), Severity::Error, "var-number", text);
    }

    void checkOnMachine(const SourceLine& line, std::size_t offset, std::string_view name) {
        // Without the machine's global variables, the name is only checked against the known list.
        if (!options_.globalVars)
            return;
        const int index = options_.globalVars->IndexOfName(name);
        if (index < 0) {
            sink_.report(line, offset, name.size(), Severity::Warning, "var-machine-missing",
                         Quoted(name) + " gibt es auf dieser Maschine nicht; die Zeile behält "
                                        "den Namen wörtlich und findet nichts");
            return;
        }
        const std::string value = options_.globalVars->ValueFromIndex(index);
        // Three outcomes are warned about: the name is absent, the value is empty, or the value
        // starts with "{" and is reported as a placeholder. Any other value passes.
        if (value.empty())
            sink_.report(line, offset, name.size(), Severity::Warning, "var-machine-empty",
                         Quoted(name) + " ist auf dieser Maschine leer; der Name verschwindet "
                                        "aus der Zeile");
        else if (value.front() == '{')
            sink_.report(line, offset, name.size(), Severity::Warning, "var-machine-placeholder",
                         Quoted(name) + " hat auf dieser Maschine keinen Ordner (Platzhalter " +
                             value + "); die Zeile findet nichts");
    }

    LintSink& sink_;
    const LintOptions& options_;
    std::size_t varCount_;
};

// Checks the shape of one Var value split at "|". One field is plain text and passes; three fields
// name a source; any other count is a warning.
void CheckVarLine(const SourceLine& line, LintSink& sink) {
    const FieldList pieces = SplitFields(line.value(), "|");
    if (pieces.empty()) {
        sink.reportValue(line, Severity::Error, "var-empty",
                         "Leere Variable: die Engine bricht mit „Fehler in Variablenliste“ ab "
                         "und liest das Plug-in nicht");
        return;
    }
    if (pieces.size() == 1)
        return;
    if (pieces.size() != 3) {
        sink.reportValue(line, Severity::Warning, "var-pieces",
                         "Variable mit " + std::to_string(pieces.size()) +
                             " Feldern wird als Text genommen, „|“ eingeschlossen; eine Quelle "
                             "hat 3 Felder (Stamm|Schlüssel|Wert, ASKPATH|Titel|Ordner, "
                             "ASKFile|Titel|Ordner, Datei.ini|Abschnitt|Schlüssel)");
        return;
    }
    const std::string_view source = pieces[0].text;
    // A registry root, ASKPATH or ASKFile is accepted as a source without further checks.
    if (RootKeyFromName(source) != UnknownRootKey || SameTextAscii(source, "ASKPATH") ||
        SameTextAscii(source, "ASKFile"))
        return;
    // The last piece after "\", "/" or ":" decides. "C:\cfg\app.ini" yields "app.ini", whose dot
    // makes it an INI file; "C:\cfg\app" yields "app" and is reported.
    const std::size_t cut = FindLastOf(source, "\\/:");
    const std::string_view name = cut == std::string_view::npos ? source : source.substr(cut + 1);
    if (name.find('.') != std::string_view::npos)
        return;
    // A source starting with "hk" gets its hint from RootNameHint; any other asks for an extension
    // or a dialog source.
    std::string hint = StartsTextAscii("hk", source)
                           ? RootNameHint(source)
                           : "eine INI-Datei braucht eine Erweiterung, sonst ASKPATH oder ASKFile";
    sink.report(line, line.valueOffset + pieces[0].offset, source.size(), Severity::Error,
                "var-source",
                "Variable hat falschen Aufbau: " + Quoted(source) +
                    " ist weder Registry-Stamm, ASKPATH, ASKFile noch INI-Datei; die Engine "
                    "liest das Plug-in nicht. " +
                    hint);
}

// Resolves the Var lines on the machine as the engine would (without dialogs); the first that
// stays empty is reported.
void CheckVarsOnMachine(const std::vector<const SourceLine*>& vars, LintSink& sink,
                        const LintOptions& options) {
    // Grows by one Var line per round, so round i resolves Var1 to Var i+1 together, since later
    // lines may use earlier ones.
    TStringList lines;
    for (std::size_t i = 0; i < vars.size(); ++i) {
        const std::string value(vars[i]->value());
        // A dialog source in any Var ends the whole machine check, including the lines after it.
        if (FindTextIgnoreCase(value, "ASKPATH") != std::string::npos ||
            FindTextIgnoreCase(value, "ASKFile") != std::string::npos)
            return; // the author answers a dialog: nothing to say in advance
        lines.Add(value);
        // Resolution runs on a copy, so lines keeps the values as written for the next round.
        TStringList trial = lines;
        bool resolved = false;
        try {
            resolved = ResolvePluginVars(*options.machine, trial, *options.globalVars, {});
        } catch (const std::exception&) {
            return; // a malformed line, reported by the line checks
        }
        // Every earlier round resolved, so this Var is the first that fails, and the check stops
        // after this one finding.
        if (!resolved) {
            sink.reportValue(*vars[i], Severity::Warning, "var-machine-unresolved",
                             "Var" + std::to_string(i + 1) +
                                 " wird auf dieser Maschine leer; die Engine liest das Plug-in "
                                 "dann nicht („Plugin: Variablen nicht aufgelöst!“)");
            return;
        }
    }
}

} // namespace

// Runs in a fixed order. Var lines come first, each checked against its own number. Then come the
// lines that only read variables, then the action lines, which alone can get the environment
// warning. Machine resolution comes last.
void CheckVariables(const SectionView& view, LintSink& sink, const LintOptions& options) {
    VariableChecker checker(view, sink, options);
    const std::vector<const SourceLine*> vars = view.family("Var");
    for (std::size_t i = 0; i < vars.size(); ++i) {
        CheckVarLine(*vars[i], sink);
        checker.checkTokens(*vars[i], i + 1, false);
    }
    for (const std::string_view family : {"Indicator", "AntiIndicator", "Protect"})
        for (const SourceLine* line : view.family(family))
            checker.checkTokens(*line, 0, false);
    for (const std::string_view family : {"Action", "AntiAction"})
        for (const SourceLine* line : view.family(family))
            checker.checkTokens(*line, 0, true);
    // Both are needed here because the resolution dereferences machine and globalVars, while
    // checkOnMachine above needs only globalVars.
    if (options.machine && options.globalVars)
        CheckVarsOnMachine(vars, sink, options);
}

} // namespace authoring
