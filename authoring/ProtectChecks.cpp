// Checks of protected items ("Protect…"): wildcard lines that do not convert (and so stop the
// whole run), regular expressions that do not compile, and wildcard lines the host reads
// differently from our engine.
#include "authoring/LintContext.h"
#include "common/Text.h"
#include "engine/ProtectedItems.h"
#include "system/QZBaseUtils.h"

namespace authoring {

namespace {

constexpr std::string_view RunStops = "; die Engine bricht den ganzen Lauf ab („Geschütztes "
                                      "Element Fehler“)";

void CheckPattern(const SourceLine& line, LintSink& sink) {
    const std::optional<ProtectedPatternError> error = CheckProtectedPattern(line.value());
    if (!error)
        return;
    sink.report(line, line.valueOffset + error->offset, 1, Severity::Error, "protect-regex",
                "Ungültiger regulärer Ausdruck: " + error->message + " (an Stelle " +
                    std::to_string(error->offset) +
                    "); die Prüfung bricht jede Aktion ab, die ein geschütztes Element fragt");
}

// A regular expression of the author's own: the host searches the lower-cased path, and puts a
// variable's value in with nothing but its backslashes doubled.
void CheckPatternInHost(const SourceLine& line, LintSink& sink) {
    const std::string_view text = line.value();
    if (FindTextAscii(text, "(?i)", 0) != std::string_view::npos)
        return; // the expression ignores case itself
    auto warn = [&](std::size_t offset, std::size_t length, std::string_view message) {
        sink.report(line, line.valueOffset + offset, length, Severity::Warning, "host-protect-case",
                    message);
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\\') {
            ++i; // an escape such as "\D" keeps its letter
        } else if (c == '%') {
            const std::size_t close = text.find('%', i + 1);
            if (close == std::string_view::npos)
                break;
            warn(i, close - i + 1,
                 "Der Host setzt den Wert von " + Quoted(text.substr(i, close - i + 1)) +
                     " mit Großbuchstaben ein und sucht im klein geschriebenen Pfad: das Muster "
                     "passt dort nie. „(?i)“ an den Anfang des Ausdrucks setzen");
            return;
        } else if (c >= 'A' && c <= 'Z') {
            warn(i, 1,
                 "Großbuchstaben passen im Host nie, er sucht im klein geschriebenen Pfad; "
                 "unsere Engine gleicht das aus. Den Ausdruck klein schreiben oder „(?i)“ an den "
                 "Anfang setzen");
            return;
        }
    }
}

// Why a wildcard line does not convert, at the field that is wrong.
void ExplainFailure(const SourceLine& line, const FieldList& fields, LintSink& sink) {
    auto at = [&](const Field& f, std::string_view id, std::string text) {
        sink.report(line, line.valueOffset + f.offset, f.text.size(), Severity::Error, id,
                    std::move(text) + std::string(RunStops));
    };
    if (fields.size() < 2 || fields.size() > 3) {
        sink.reportValue(line, Severity::Error, "protect-field-count",
                         "Geschütztes Element braucht 2 oder 3 Felder (Art|Pfad oder "
                         "Art|Ordner|Masken), hier " +
                             std::to_string(fields.size()) + std::string(RunStops));
        return;
    }
    const std::string kind = AnsiLowerCase(fields[0].text);
    if (!kind.starts_with("path") && !kind.starts_with("file") && !kind.starts_with("reg")) {
        at(fields[0], "protect-kind",
           "Art " + Quoted(fields[0].text) + " unbekannt; erlaubt sind path, file und reg");
        return;
    }
    if (fields.size() == 3)
        at(fields[2], "protect-no-masks",
           "Bei path und reg mit drei Feldern fehlen die Masken im dritten Feld (z. B. „*.log“)");
    else
        sink.reportValue(line, Severity::Error, "protect-invalid",
                         "Geschütztes Element lässt sich nicht umwandeln" + std::string(RunStops));
}

void CheckHostDifferences(const SourceLine& line, const FieldList& fields, LintSink& sink) {
    auto at = [&](std::size_t offset, std::size_t length, std::string_view id,
                  std::string_view text) {
        sink.report(line, line.valueOffset + offset, length, Severity::Warning, id, text);
    };
    // Masks: the name part of a two-field line, or each mask of a three-field line.
    FieldList masks;
    if (fields.size() == 2) {
        const std::size_t cut = fields[1].text.rfind('\\');
        if (cut != std::string::npos)
            masks.push_back({fields[1].text.substr(cut + 1), fields[1].offset + cut + 1});
    } else if (fields.size() == 3) {
        for (const Field& mask : SplitFields(fields[2].text, ";"))
            masks.push_back({mask.text, fields[2].offset + mask.offset});
    }
    for (const Field& mask : masks)
        if (mask.text == "*.*")
            sink.report(line, line.valueOffset + mask.offset, mask.text.size(), Severity::Warning,
                        "protect-star-dot-star",
                        "„*.*“ schützt nur Namen mit einem Punkt; Dateien ohne Endung bleiben "
                        "ungeschützt. Für jeden Namen „*“ schreiben");
    for (const Field& mask : masks)
        if (mask.text.starts_with('?'))
            at(mask.offset, 1, "host-protect-question",
               "Im Host passt ein „?“ am Anfang einer Maske hinter einem Ordner nie (es verlangt "
               "den Anfang des ganzen Pfads); unsere Engine nimmt es als beliebiges Zeichen. "
               "„*“ oder den Namen ausschreiben");
    for (std::size_t f = 1; f < fields.size(); ++f) {
        const std::size_t special = FindFirstOf(fields[f].text, "+^${}");
        if (special != std::string::npos)
            at(fields[f].offset + special, 1, "host-protect-regex-chars",
               "Der Host nimmt " + Quoted(fields[f].text.substr(special, 1)) +
                   " im Platzhalter-Muster als Zeichen eines regulären Ausdrucks und schützt den "
                   "Pfad nicht; unsere Engine nimmt es wörtlich");
    }
    const std::string kind = AnsiLowerCase(fields[0].text);
    if (kind.starts_with("reg") && fields.size() >= 2) {
        const std::string_view key = fields[1].text;
        const std::size_t cut = key.find('\\');
        const std::string_view root = key.substr(0, cut);
        const uint32_t handle = RootKeyFromName(root);
        const std::string longName = handle == UnknownRootKey ? "" : RootKeyName(handle);
        if (!longName.empty() && !SameTextAscii(root, longName))
            at(fields[1].offset, root.size(), "host-protect-short-root",
               "Der Host prüft Registry-Pfade mit langem Stammnamen, " + Quoted(root) +
                   " passt dort nie; unsere Engine gleicht das aus. " + Quoted(longName) +
                   " schreiben");
    } else if (const std::size_t slash = line.value().find('/'); slash != std::string::npos) {
        at(slash, 1, "host-protect-slash",
           "Der Host vergleicht mit Pfaden, die „\\“ trennt: ein „/“ passt dort nie; unsere "
           "Engine gleicht das aus. „\\“ schreiben");
    }
    const std::size_t percent = line.value().find('%');
    if (percent != std::string::npos && line.value().find('%', percent + 1) != std::string::npos)
        at(percent, 0, "host-protect-variable-backslashes",
           "Der Host verdoppelt die „\\“ eines eingesetzten Variablenwerts, das Element schützt "
           "dort nichts; unsere Engine setzt den Wert passend ein. Im Host den Pfad "
           "ausschreiben oder PatternMatching mit „(?i)“ verwenden");
}

// A two-field file line whose name has no extension is converted as a folder: it protects what
// lies below a folder of that name, not the file.
void CheckFileWithoutExtension(const SourceLine& line, const FieldList& fields, LintSink& sink) {
    if (fields.size() != 2 || !AnsiLowerCase(fields[0].text).starts_with("file"))
        return;
    const std::string_view target = fields[1].text;
    const std::size_t cut = target.find_last_of('\\');
    if (cut == std::string_view::npos || cut + 1 >= target.size() ||
        target.find('*') != std::string_view::npos)
        return;
    const std::string_view name = target.substr(cut + 1);
    if (name.find('.') != std::string_view::npos)
        return;
    sink.report(line, line.valueOffset + fields[1].offset + cut + 1, name.size(), Severity::Warning,
                "protect-file-without-extension",
                "Ohne Endung gilt " + Quoted(name) +
                    " als Ordner: geschützt ist nur, was in einem Ordner dieses Namens liegt, "
                    "nicht die Datei. " +
                    Quoted(std::string(fields[0].text) + "|" + std::string(target.substr(0, cut)) +
                           "|" + std::string(name)) +
                    " schreiben");
}

// Whether ConvertProtectLine converts a line, read from its fields as the conversion reads
// them: two or three fields, a kind that starts with path, file or reg, and with three fields
// masks unless it is a file line. Asking the engine costs far more than this.
bool ConvertsFromFields(const FieldList& fields) {
    if (fields.size() < 2 || fields.size() > 3)
        return false;
    const std::string kind = AnsiLowerCase(fields[0].text);
    const bool isFile = kind.starts_with("file");
    if (!isFile && !kind.starts_with("path") && !kind.starts_with("reg"))
        return false;
    return fields.size() == 2 || isFile || !fields[2].text.empty();
}

} // namespace

void CheckProtectedItems(const SectionView& view, LintSink& sink) {
    const bool patternMatching = view.readBool("PatternMatching");
    for (const SourceLine* line : view.family("Protect")) {
        if (patternMatching) {
            CheckPattern(*line, sink);
            CheckPatternInHost(*line, sink);
            continue;
        }
        const FieldList fields = SplitFields(line->value(), "|");
        // The conversion escapes every special character, so only a line that holds one of
        // these needs the (slow) compile as a guard.
        const bool copiesSpecials = FindFirstOf(line->value(), "+^${}") != std::string::npos;
        // The engine has the last word wherever the fields leave doubt or its expression counts.
        std::optional<std::string> expression;
        if (copiesSpecials || !ConvertsFromFields(fields)) {
            expression = ConvertProtectLine(line->value());
            if (!expression) {
                ExplainFailure(*line, fields, sink);
                continue;
            }
        }
        if (const std::optional<ProtectedPatternError> error =
                copiesSpecials ? CheckProtectedPattern(*expression) : std::nullopt)
            sink.reportValue(*line, Severity::Error, "protect-regex",
                             "Das Muster ergibt keinen gültigen regulären Ausdruck: " +
                                 error->message + "; ein Sonderzeichen entfernen");
        CheckFileWithoutExtension(*line, fields, sink);
        CheckHostDifferences(*line, fields, sink);
    }
}

} // namespace authoring
