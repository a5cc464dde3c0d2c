// Checks of action lines ("Action…" and "AntiAction…"): the type keyword and sub-type the
// dispatcher and executors know, the fields each sub-type reads, and the values they accept.
#include "authoring/ActionFields.h"
#include "authoring/LintContext.h"
#include "common/Text.h"
#include "engine/UMagicCleaner.h"
#include "system/QZBaseUtils.h"

#include <vector>

namespace authoring {

namespace {

// One accepted sub-type word with the allowed count of fields after the type keyword, the sub-type
// itself included. For example, "reg|delkey|HKCU|Software\X" has 3 parameters and meets delkey's
// range of 3 to 3.
struct SubType {
    std::string_view word;
    int minParams; // parameters after the type keyword, sub-type included
    int maxParams;
};

// The sub-types of one action type; CheckActionLine finds the rule by comparing `type`.
struct TypeRule {
    TActionTyp type;
    std::vector<SubType> subTypes; // empty: no sub-type word
};

// The function-local static is built once, on first use. Only types that get past the atUnknown,
// atInternal, atRas and atWait branches of CheckActionLine are looked up here.
const std::vector<TypeRule>& TypeRules() {
    static const std::vector<TypeRule> rules = {
        {atFile,
         {{"delete", 3, 4},
          {"rebootdelete", 3, 4},
          {"rename", 3, 3},
          {"move", 3, 4},
          {"copy", 3, 4}}},
        {atPath, {{"deletepath", 2, 3}, {"createpath", 2, 2}}},
        {atReg, {{"delkey", 3, 3}, {"delvalue", 4, 4}, {"setvalue", 6, 6}}},
        {atRegExport, {{"export", 4, 4}, {"import", 2, 2}}},
        {atIni, {{"delsection", 3, 3}, {"delvalue", 4, 4}, {"setvalue", 6, 6}}},
        {atProc, {{"kill", 3, 3}, {"create", 2, 2}, {"createandwait", 2, 2}}},
        {atServ, {{"deactivate", 2, 2}, {"activate", 2, 2}, {"delete", 2, 2}}},
        {atCom, {{"register", 2, 2}, {"unregister", 2, 2}}},
        {atLSP, {{"kill", 3, 3}}},
    };
    return rules;
}

// The ", " goes in only once `text` holds a word, so the rule for atPath gives "deletepath,
// createpath".
std::string Joined(const std::vector<SubType>& subTypes) {
    std::string text;
    for (const SubType& s : subTypes)
        text += (text.empty() ? "" : ", ") + std::string(s.word);
    return text;
}

// One action line with its fields; findings point at a field.
class ActionLine {
public:
    // Holds references only: the line, the fields and the sink must outlive the object, which
    // CheckActionLine keeps on its own stack.
    ActionLine(const SourceLine& line, const FieldList& fields, LintSink& sink)
        : line_(line), sink_(sink), fields_(fields) {}

    // Field 0 is the type keyword, so parameter p is field p + 1 and the count is one less than
    // the field count. An empty field list would give -1, but CheckActionLine returns before that
    // case reaches any parameter.
    int params() const { return static_cast<int>(fields_.size()) - 1; }
    std::string_view param(int p) const { return fields_[p + 1].text; }
    void atParam(int p, Severity severity, std::string_view id, std::string_view message) const {
        atField(p + 1, severity, id, message);
    }
    void atField(int f, Severity severity, std::string_view id, std::string_view message) const {
        const Field& field = fields_[f];
        // Field offsets count from the start of the value, so adding the line's valueOffset gives
        // the position the sink marks in the line.
        sink_.report(line_, line_.valueOffset + field.offset, field.text.size(), severity, id,
                     message);
    }
    // A part of parameter p: `offset` and `length` in bytes of its text.
    void atParamPart(int p, std::size_t offset, std::size_t length, Severity severity,
                     std::string_view id, std::string_view message) const {
        const Field& field = fields_[p + 1];
        // Marks only a slice of one parameter; CheckStarDotStar uses this to underline a single
        // mask inside a ";" list.
        sink_.report(line_, line_.valueOffset + field.offset + offset, length, severity, id,
                     message);
    }
    void atLine(Severity severity, std::string_view id, std::string_view message) const {
        sink_.reportValue(line_, severity, id, message);
    }
    const FieldList& fields() const { return fields_; }
    const SourceLine& line() const { return line_; }

private:
    const SourceLine& line_;
    LintSink& sink_;
    const FieldList& fields_;
};

// Nothing is reported when RootKeyFromName maps the text to a root; otherwise the finding ends
// with RootNameHint's guess at what was meant.
void CheckRoot(const ActionLine& a, int p) {
    if (RootKeyFromName(a.param(p)) != UnknownRootKey)
        return;
    a.atParam(p, Severity::Error, "reg-unknown-root",
              "Unbekannter Registry-Stamm " + Quoted(a.param(p)) + "; " + RootNameHint(a.param(p)));
}

// The kind is lowered, so "S", "N" and "B" also pass. The branches exclude each other, so a line
// gets at most one finding. "n" needs IsInteger, and "b" needs TryStrToInt to give exactly 0 or 1,
// so "2" or "true" are reported. The optional is parsed in the else-if's init-statement, but it is
// only read for "b".
void CheckValueKind(const ActionLine& a, int kindParam, int valueParam) {
    const std::string kind = LowerCaseAscii(a.param(kindParam));
    const std::string_view value = a.param(valueParam);
    if (kind != "s" && kind != "n" && kind != "b") {
        a.atParam(kindParam, Severity::Error, "value-kind",
                  "Wertart " + Quoted(a.param(kindParam)) +
                      " unbekannt; erlaubt sind s (Text), n (Zahl) und b (0 oder 1)");
    } else if (kind == "n" && !IsInteger(value)) {
        a.atParam(valueParam, Severity::Error, "value-not-number",
                  "Wert " + Quoted(value) + " ist keine ganze Zahl, wie die Wertart n verlangt");
    } else if (const std::optional<int32_t> n = TryStrToInt(value);
               kind == "b" && (!n || (*n != 0 && *n != 1))) {
        a.atParam(valueParam, Severity::Error, "value-not-bool",
                  "Wert " + Quoted(value) + " passt nicht zur Wertart b; 0 oder 1 schreiben");
    }
}

// Used for proc|kill and lsp|kill, whose minimum of 3 parameters guarantees that parameters 1 and
// 2 exist. The kind is upper-cased before the compare, so "hash" is accepted as HASH.
void CheckRecognition(const ActionLine& a) {
    const std::string kind = UpperCaseAscii(a.param(1));
    if (kind != "FILENAME" && kind != "FULLPATH" && kind != "HASH") {
        a.atParam(1, Severity::Error, "recognition-kind",
                  "Erkennungsart " + Quoted(a.param(1)) +
                      " unbekannt; erlaubt sind FILENAME, FULLPATH und HASH");
        return;
    }
    if (kind != "HASH")
        return;
    const std::string_view hash = a.param(2);
    // `hex` starts true only at exactly 80 bytes and stays true only while every character is a
    // hex digit, so 40 valid digits still fail on length. The message counts UTF-8 characters with
    // Utf8Length, not bytes.
    bool hex = hash.size() == 80;
    for (const char c : hash)
        hex = hex && HexDigitValue(c) >= 0;
    if (!hex)
        a.atParam(2, Severity::Error, "hash-format",
                  "HASH muss aus 80 Hexadezimalziffern bestehen (SHA-1 über Anfang und Ende der "
                  "Datei); hier " +
                      std::to_string(Utf8Length(hash)) + " Zeichen");
}

bool HasWildcard(std::string_view text) {
    return FindFirstOf(text, "*?") != std::string_view::npos;
}

// The file path with "/" as "\", as the executor reads it.
std::string BackslashPath(std::string_view written) {
    std::string path(written);
    for (char& c : path)
        if (c == '/')
            c = '\\';
    return path;
}

// Runs for delete, rebootdelete, move and copy. Parameter 1 is the path, and its name is the text
// after the last separator. For example, in "file|delete|%TEMP%|*.tmp|++" the name "%TEMP%" has no
// wildcard while "*.tmp" has one, so the mask is reported and "%TEMP%\*.tmp" is suggested.
void CheckFilePath(const ActionLine& a, std::string_view subType) {
    // The name follows the last backslash or "/".
    const std::string_view written = a.param(1);
    const std::size_t last = FindLastOf(written, "\\/");
    const std::string_view name =
        last == std::string_view::npos ? written : written.substr(last + 1);
    // Only deleting sub-types can trigger the mask-in-next-field finding; move and copy use their
    // next field as the target folder.
    const bool deletes = subType == "delete" || subType == "rebootdelete";
    // A mask in the field after a path that names no mask: the executor searches the path's
    // last part as a file name ("%TEMP%" looks for a file named "Temp") and deletes nothing.
    const bool maskFollows = deletes && a.params() >= 3 && a.param(2) != "++" &&
                             !HasWildcard(name) && HasWildcard(a.param(2));
    if (maskFollows) {
        const std::string path = BackslashPath(written);
        // A backslash goes between the two parts only when the path is non-empty and does not
        // already end in one. So "C:/Temp" with "*.log" gives "C:\Temp\*.log", and so does
        // "C:\Temp\".
        const std::string joined =
            path + (path.empty() || path.back() == '\\' ? "" : "\\") + std::string(a.param(2));
        a.atParam(2, Severity::Error, "file-mask-in-next-field",
                  "Die Maske " + Quoted(a.param(2)) +
                      " steht im nächsten Feld und wird nicht gesucht; " +
                      (name.empty() ? std::string("die Dateiangabe nennt keinen Namen")
                                    : "gesucht wird nur eine Datei namens " + Quoted(name)) +
                      ". Die Maske gehört an die Dateiangabe: " + Quoted(joined));
        // The mask message already says when the path has no name, so the empty-name finding below
        // is not raised a second time.
        return;
    }
    // An empty name means the path ends in a separator or is empty. For example, "C:\Temp\" is
    // reported with the suggestion "C:\Temp\*".
    if (!name.empty())
        return;
    a.atParam(1, Severity::Error, "file-spec-no-name",
              "Dateiangabe " + Quoted(a.param(1)) +
                  " ohne Dateinamen findet keine Datei; eine Maske anhängen, z. B. " +
                  Quoted(BackslashPath(written) + "*") + " für jede Datei");
}

// "*.*" takes only names with a dot: a name such as "Cookies" stays.
void CheckStarDotStar(const ActionLine& a) {
    // The name part may hold several masks split by ";", and each is tested on its own. For
    // "C:\X\*.log;*.*", nameAt is 5 and the "*.*" mask starts 6 bytes further on, so bytes 11 to
    // 13 of parameter 1 are marked.
    const std::string_view written = a.param(1);
    const std::size_t last = FindLastOf(written, "\\/");
    const std::size_t nameAt = last == std::string_view::npos ? 0 : last + 1;
    for (const Field& mask : SplitFields(written.substr(nameAt), ";"))
        if (mask.text == "*.*")
            a.atParamPart(1, nameAt + mask.offset, mask.text.size(), Severity::Warning,
                          "file-mask-star-dot-star",
                          "„*.*“ findet nur Namen mit einem Punkt; Dateien ohne Endung wie "
                          "„Cookies“ bleiben liegen. Für jede Datei „*“ schreiben");
}

// Any "*" or "?" anywhere in the source path is reported, folder part included.
void CheckRename(const ActionLine& a) {
    if (HasWildcard(a.param(1)))
        a.atParam(1, Severity::Error, "file-rename-wildcards",
                  "„file|rename“ benennt genau eine Datei um; mit Platzhaltern meldet die Engine "
                  "„Aktion rename darf keine Wildcards enthalten“ oder findet die Datei nicht. "
                  "Den Dateinamen ausschreiben");
}

// A key field that names no key below the root: the line works on the whole root.
void CheckKeyBelowRoot(const ActionLine& a, int p) {
    // A key made only of backslashes, slashes and spaces, or an empty one, has no position outside
    // that set and is reported. "Software" passes.
    if (a.param(p).find_first_not_of("\\/ ") != std::string_view::npos)
        return;
    a.atParam(p, Severity::Error, "reg-key-root-only",
              "Der Schlüssel " + Quoted(a.param(p)) +
                  " nennt keinen Schlüssel unter dem Stamm: im Host wirkt die Zeile auf den "
                  "ganzen Stamm, unsere Engine weist sie ab. Den Schlüsselpfad angeben");
}

void CheckPlusPlus(const ActionLine& a, int p) {
    // Only checked when parameter p exists. Exactly "++" is the switch, and any other text
    // containing a "+", such as "+", "+++" or "++ ", is warned about. Delete lines call this for
    // parameters 2 and 3, the two places the switch can stand.
    if (a.params() > p && a.param(p) != "++" && a.param(p).find('+') != std::string::npos)
        a.atParam(p, Severity::Warning, "file-plusplus",
                  Quoted(a.param(p)) + " zählt nicht als Unterordner-Schalter; genau „++“ "
                                       "schreiben");
}

void CheckIntern(const ActionLine& a) {
    // The lowered copy is only used to find "|sage_". The number is read from the original value
    // at the same offset, 6 bytes after the match, and must lie in 0 to 16.
    const std::string lowered = AnsiLowerCase(a.line().value());
    const std::size_t sage = lowered.find("|sage_");
    if (sage != std::string::npos) {
        const std::string number = Trim(std::string_view(a.line().value()).substr(sage + 6));
        const std::optional<int32_t> index = TryStrToInt(number);
        if (!index || *index < 0 || *index > 16)
            a.atLine(Severity::Error, "sage-number",
                     "Nach „|SAGE_“ muss eine Zahl von 0 bis 16 stehen (Bereinigungskategorie, "
                     "16 für alle); " +
                         Quoted(number) + " wird nicht ausgeführt");
        return;
    }
    // Without "|sage_", the number is the text after the first "_" of the lowered value. When
    // there is no "_", TextAfterOrEmpty gives an empty text, which is reported as unreadable. For
    // example, "intern_5" reads 5.
    const std::string after = TextAfterOrEmpty(lowered, "_");
    const std::optional<int32_t> number = TryStrToInt(after);
    if (!number) {
        a.atLine(Severity::Error, "intern-number",
                 "Nummer der internen Aktion " + Quoted(after) +
                     " ist nicht lesbar; die Engine gibt sie als -1 an den Host weiter. "
                     "„intern_“ mit einer Zahl schreiben");
        return;
    }
    // Numbers 2 to 8 get the simulation warning; any other readable number raises nothing.
    if (*number >= 2 && *number <= 8)
        a.atLine(Severity::Warning, "host-tweak-simulation",
                 "Der Host führt Browser-Einstellung " + std::to_string(*number) +
                     " auch in der Simulation aus und schreibt die Datei; unser Editor "
                     "schreibt in der Simulation nichts");
}

} // namespace

namespace {

// Spellings of a root that other tools use and the engine does not know, with the engine's
// spelling of the same root. HKU is the usual short name of HKEY_USERS.
std::string_view EngineSpellingOfAlias(std::string_view name) {
    // HKU is the only alias mapped; an empty result means the name is not a known alias.
    if (SameTextAscii(name, "HKU"))
        return "HKUS";
    return {};
}

} // namespace

// The hints are tried in order. First comes a name with a backslash whose first part is a known
// root or alias: "HKLM\Software\X" suggests "HKLM|Software\X", and "HKU\S-1" suggests "HKUS|S-1".
// Next comes an alias written alone. Then comes the nearest known root spelling, and last the list
// of known roots.
std::string RootNameHint(std::string_view name) {
    static const std::vector<std::string_view> roots = {
        "HKEY_CURRENT_USER", "HKCU", "HKEY_LOCAL_MACHINE",  "HKLM", "HKEY_CLASSES_ROOT", "HKCR",
        "HKEY_USERS",        "HKUS", "HKEY_CURRENT_CONFIG", "HKCC"};
    const std::size_t slash = name.find('\\');
    if (slash != std::string_view::npos) {
        const std::string_view root = name.substr(0, slash);
        std::string spelling;
        if (RootKeyFromName(root) != UnknownRootKey)
            spelling = std::string(root);
        else
            spelling = std::string(EngineSpellingOfAlias(root));
        if (!spelling.empty())
            return "der Schlüsselpfad gehört in das nächste Feld: " +
                   Quoted(spelling + "|" + std::string(name.substr(slash + 1)));
    }
    if (const std::string_view spelling = EngineSpellingOfAlias(name); !spelling.empty())
        return "die Engine schreibt diesen Stamm " + Quoted(spelling) + " (" +
               RootKeyName(RootKeyFromName(spelling)) + ")";
    // A suggestion names the same root or none: a near name of another root would point the
    // line at another hive.
    const std::string closest = ClosestName(
        name, roots, [](std::string_view root) { return static_cast<int>(RootKeyFromName(root)); });
    // An empty result from ClosestName means no spelling was offered, and the fixed list of roots
    // is given instead.
    if (!closest.empty())
        return "gemeint ist wohl " + Quoted(closest);
    return "bekannt sind HKCU, HKLM, HKCR, HKUS, HKCC und ihre langen Namen";
}

// The empty line, unknown, intern, ras and wait cases each end the check before the table lookup.
// Then the sub-type and the field count are checked, and finally the per-type checks run.
// Returning on too few fields is what lets the later checks index parameters up to the sub-type's
// minimum without testing.
void CheckActionLine(const SourceLine& line, const FieldList& fields, TActionTyp type,
                     LintSink& sink) {
    const ActionLine a(line, fields, sink);
    if (a.fields().empty()) {
        sink.reportValue(line, Severity::Error, "action-empty",
                         "Leere Aktionszeile; die Engine meldet „Aktion: Fehler - Parameter, "
                         "params = 0“. Zeile entfernen oder ausfüllen");
        return;
    }
    const std::string_view keyword = a.fields()[0].text;
    // `type` comes from the caller's classification; atUnknown gets the nearest keyword from the
    // fixed list, or the whole list when ClosestName offers none.
    if (type == atUnknown) {
        static const std::vector<std::string_view> keywords = {"file", "path",   "reg",  "regex",
                                                               "ini",  "intern", "proc", "serv",
                                                               "com",  "lsp",    "wait", "ras"};
        const std::string closest = ClosestName(keyword, keywords);
        a.atField(0, Severity::Error, "action-unknown-type",
                  "Unbekannter Aktionstyp " + Quoted(keyword) + "; " +
                      (closest.empty() ? "bekannt sind file, path, reg, regex, ini, intern, "
                                         "proc, serv, com, lsp, wait und ras"
                                       : "gemeint ist wohl " + Quoted(closest)));
        return;
    }
    if (type == atInternal) {
        CheckIntern(a);
        return;
    }
    if (type == atRas) {
        a.atField(0, Severity::Warning, "action-ras",
                  "„ras“ tut nichts und zählt immer als fehlgeschlagene Aktion; Zeile entfernen");
        return;
    }
    if (type == atWait) {
        // Without a parameter, `seconds` is empty, and the missing-time finding is placed on the
        // keyword field because there is no parameter to mark. 0 is accepted; negative or
        // unreadable values are reported.
        const std::string_view seconds = a.params() >= 1 ? a.param(0) : std::string_view();
        const std::optional<int32_t> n = TryStrToInt(seconds);
        if (!n || *n < 0) {
            if (a.params() >= 1)
                a.atParam(0, Severity::Error, "wait-number",
                          "Wartezeit " + Quoted(seconds) +
                              " ist keine Zahl von Sekunden; die Engine wartet dann nicht");
            else
                a.atField(0, Severity::Error, "wait-number",
                          "Wartezeit fehlt; „wait|Sekunden“ schreiben");
        }
        return;
    }

    // Each type appears once in the table, so the last match is the only one.
    const TypeRule* rule = nullptr;
    for (const TypeRule& r : TypeRules())
        if (r.type == type)
            rule = &r;
    // A lone keyword such as "file" has no sub-type; the message lists the allowed words.
    if (a.params() < 1) {
        a.atField(0, Severity::Error, "action-too-few-fields",
                  "Unterart fehlt; erlaubt sind " + Joined(rule->subTypes));
        return;
    }
    const SubType* sub = nullptr;
    // Compared without regard to ASCII case, so "Delete" matches "delete"; the loop stops at the
    // first match.
    for (const SubType& s : rule->subTypes)
        if (EqualIgnoringAsciiCase(s.word, a.param(0))) {
            sub = &s; // the words of a type differ
            break;
        }
    if (!sub) {
        a.atParam(0, Severity::Error, "action-unknown-subtype",
                  "Unbekannte Unterart " + Quoted(a.param(0)) + " für " +
                      std::string(ActionTypeKeyword(type)) + "; erlaubt sind " +
                      Joined(rule->subTypes));
        return;
    }
    // what() uses the table's spelling of the sub-type, not the written case, e.g. "reg|setvalue".
    auto what = [&] { return std::string(ActionTypeKeyword(type)) + "|" + std::string(sub->word); };
    // For example, "reg|setvalue|HKCU|Software\X|Name|s" has 5 parameters where 6 are needed, so
    // the line is reported with the form hint.
    if (a.params() < sub->minParams) {
        a.atLine(Severity::Error, "action-too-few-fields",
                 "Zu wenige Felder für " + what() + ": " + std::to_string(sub->minParams) +
                     " nach dem Aktionstyp nötig, hier " + std::to_string(a.params()) + "; " +
                     ActionFieldsHint(type, sub->word));
        return;
    }
    // For deletepath, INCLUDEPATH followed by more fields gets this warning in place of the
    // generic too-many one. Both would mark parameter 3, since deletepath's maximum is 3.
    const bool includePathIgnored = type == atPath && sub->word == "deletepath" && a.params() > 3 &&
                                    EqualIgnoringAsciiCase(a.param(2), "INCLUDEPATH");
    if (includePathIgnored)
        a.atParam(3, Severity::Warning, "path-includepath-ignored",
                  "Mit einem Feld nach „INCLUDEPATH“ beachtet die Engine es nicht: der Ordner "
                  "selbst bleibt stehen (nur bei genau drei Feldern nach „path“ wird er "
                  "entfernt). Die Felder nach „INCLUDEPATH“ entfernen");
    else if (a.params() > sub->maxParams)
        a.atParam(sub->maxParams, Severity::Warning, "action-too-many-fields",
                  "Zu viele Felder für " + what() + ": höchstens " +
                      std::to_string(sub->maxParams) +
                      " nach dem Aktionstyp, die übrigen "
                      "werden ignoriert; " +
                      ActionFieldsHint(type, sub->word));

    // Every parameter index used below is either under the sub-type's minimum or guarded by
    // params(). reg reads 1 and 2, and setvalue also reads 4 and 5 under a minimum of 6. proc|kill
    // and lsp read 1 and 2 under a minimum of 3. com reads 1 under a minimum of 2.
    switch (type) {
    case atFile:
        // rename skips the path, mask and "++" checks; its only check is for wildcards.
        if (sub->word == "rename") {
            CheckRename(a);
            break;
        }
        CheckFilePath(a, sub->word);
        CheckStarDotStar(a);
        if (sub->word == "delete" || sub->word == "rebootdelete") {
            CheckPlusPlus(a, 2);
            CheckPlusPlus(a, 3);
        }
        break;
    case atPath:
        // Only deletepath can get here with three parameters, since createpath allows at most 2
        // and was already warned about. INCLUDEPATH is matched without regard to ASCII case.
        if (a.params() >= 3 && !EqualIgnoringAsciiCase(a.param(2), "INCLUDEPATH"))
            a.atParam(2, Severity::Warning, "path-option",
                      Quoted(a.param(2)) + " wird ignoriert; nur „INCLUDEPATH“ löscht den Ordner "
                                           "selbst mit");
        break;
    case atReg:
        CheckRoot(a, 1);
        CheckKeyBelowRoot(a, 2);
        if (sub->word == "setvalue")
            CheckValueKind(a, 4, 5);
        break;
    // import has no root field, so only export's parameter 1 is checked as a root.
    case atRegExport:
        if (sub->word == "export")
            CheckRoot(a, 1);
        break;
    // ini lines have no registry root; only setvalue's value kind is checked.
    case atIni:
        if (sub->word == "setvalue")
            CheckValueKind(a, 4, 5);
        break;
    case atProc:
        if (sub->word == "kill")
            CheckRecognition(a);
        break;
    case atLSP:
        CheckRecognition(a);
        break;
    case atCom: {
        // Only the name after the last separator must contain a dot, so "C:\x.y\lib" is still
        // reported.
        const std::string_view file = a.param(1);
        const std::size_t cut = FindLastOf(file, "\\/");
        const std::string_view name = cut == std::string_view::npos ? file : file.substr(cut + 1);
        if (name.find('.') == std::string::npos)
            a.atParam(1, Severity::Error, "com-no-extension",
                      "COM-Datei " + Quoted(file) +
                          " ohne Erweiterung; die Engine wählt die Art "
                          "nach der Erweiterung (.dll, .ocx, .tlb, .exe). Erweiterung anhängen");
        break;
    }
    default:
        break;
    }
}

// The view's three vectors for a family are indexed together by i, so they must have the same
// length and order. "Action" lines are checked before "AntiAction" lines.
void CheckActionLines(const SectionView& view, LintSink& sink) {
    for (const std::string_view family : {"Action", "AntiAction"}) {
        const std::vector<const SourceLine*>& lines = view.family(family);
        const std::vector<FieldList>& fields = view.actionFields(family);
        const std::vector<TActionTyp>& types = view.actionTypes(family);
        for (std::size_t i = 0; i < lines.size(); ++i)
            CheckActionLine(*lines[i], fields[i], types[i], sink);
    }
}

} // namespace authoring
