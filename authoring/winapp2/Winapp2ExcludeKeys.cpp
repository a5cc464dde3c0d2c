// ExcludeKeyN=FILE|folder|masks, FILE|file, PATH|folder|masks, PATH|folder and REG|key[|value]
// as protected items. They are written as regular expressions (the plug-in gets
// "PatternMatching=1"), since the wildcard form holds a path variable in this engine only: the
// host puts a variable's value into a wildcard line with its backslashes doubled, and the
// conversion then escapes them again. An expression holds in both: it starts with "(?i)"
// because the host puts the value in with its capitals, the rest is lower case with every
// special character escaped, and a variable whose value holds "(" (the x86 Program Files
// folders) is written out. An exclusion that cannot be kept refuses the whole entry, since
// without it the entry would delete what its rule keeps.
#include "authoring/winapp2/Winapp2Draft.h"
#include "authoring/winapp2/Winapp2Paths.h"
#include "common/Text.h"
#include "system/QZBaseUtils.h"

namespace {

std::vector<std::string> Fields(const std::string& value) {
    std::vector<std::string> fields;
    for (const TStringList::Item& field : SplitText(value, "|", true))
        fields.push_back(field.text);
    return fields;
}

// Variables whose value a regular expression cannot take as it is, written out.
struct WrittenOut {
    std::string_view variable;
    std::string_view expression;
};
constexpr WrittenOut WrittenOutVariables[] = {
    {"%PROGRAMFILESX86%", "[a-z]:\\\\program files \\(x86\\)"},
    {"%PROGRAMFILESCX86%", "[a-z]:\\\\program files \\(x86\\)\\\\common files"},
};

// A path of the engine's terms (variables, "*" and "?") as an expression: a leading variable
// stays for the engine and the host to put in, the rest is matched literally in lower case, "*"
// as any run of characters within one name, "?" as one character.
std::string PathExpression(std::string_view path) {
    std::string out;
    if (path.starts_with('%')) {
        const std::size_t close = path.find('%', 1);
        if (close != std::string_view::npos) {
            const std::string_view variable = path.substr(0, close + 1);
            std::string_view written = variable;
            for (const WrittenOut& each : WrittenOutVariables)
                if (SameTextAscii(each.variable, variable))
                    written = each.expression;
            out += written;
            path.remove_prefix(close + 1);
        }
    }
    for (const char c : AnsiLowerCase(path)) {
        if (c == '*')
            out += "[^\\\\]*";
        else if (c == '?')
            out += "[^\\\\]";
        else if (std::string_view("\\.^$|()[]{}+").find(c) != std::string_view::npos)
            out += std::string("\\") + c;
        else
            out += c;
    }
    return out;
}

// One name of several: "(a|b)".
std::string MaskAlternatives(const std::string& masks) {
    std::vector<std::string> each;
    for (const TStringList::Item& mask : SplitText(masks, ";", true))
        if (!mask.text.empty())
            each.push_back(PathExpression(mask.text == "*.*" ? "*" : mask.text));
    std::string joined;
    for (const std::string& mask : each)
        joined += (joined.empty() ? "" : "|") + mask;
    return each.size() == 1 ? joined : "(" + joined + ")";
}

constexpr std::string_view IgnoreCase = "(?i)";
// The folder itself and everything below it, but no folder whose name only begins alike.
constexpr std::string_view AndBelow = "(\\\\|$)";

void ConvertRegistryExclusion(const Winapp2Key& key, const std::vector<std::string>& fields,
                              Winapp2Draft& draft) {
    const TranslatedKey translated = TranslateWinapp2Key(fields[1]);
    if (!translated.error.empty()) {
        draft.Refuse(key.name + " nicht umsetzbar: " + translated.error);
        return;
    }
    if (fields.size() > 2)
        draft.Note(key, "der ganze Schlüssel bleibt geschützt, nicht nur der Wert " + fields[2]);
    draft.protects.push_back(std::string(IgnoreCase) +
                             PathExpression(translated.longRoot + "\\" + translated.subkey) +
                             std::string(AndBelow));
    if (!translated.anyUserComponent.empty())
        draft.protects.push_back(std::string(IgnoreCase) +
                                 PathExpression("HKEY_USERS\\" + translated.anyUserComponent +
                                                "\\" + translated.subkey) +
                                 std::string(AndBelow));
}

void ConvertExcludeKey(const Winapp2Key& key, Winapp2Draft& draft) {
    const std::vector<std::string> fields = Fields(key.value);
    if (fields.empty()) {
        draft.Refuse(key.name + " nicht umsetzbar: leer");
        return;
    }
    if (!FitsPluginCodePage(key.value)) {
        draft.Refuse(key.name + " nicht umsetzbar: Zeichen außerhalb des Zeichensatzes");
        return;
    }
    const std::string kind = fields[0];
    if (SameTextAscii(kind, "REG") && (fields.size() == 2 || fields.size() == 3)) {
        ConvertRegistryExclusion(key, fields, draft);
        return;
    }
    const bool file = SameTextAscii(kind, "FILE");
    const bool path = SameTextAscii(kind, "PATH");
    if (!(file || path) || fields.size() < 2 || fields.size() > 3 ||
        (fields.size() == 3 && fields[2].empty())) {
        draft.Refuse(key.name + " nicht umsetzbar: " + key.value);
        return;
    }
    const TranslatedPath translated = TranslateWinapp2Path(fields[1]);
    if (!translated.error.empty()) {
        draft.Refuse(key.name + " nicht umsetzbar: " + translated.error);
        return;
    }
    for (const std::string& target : translated.paths) {
        std::string expression = std::string(IgnoreCase) + PathExpression(target);
        if (fields.size() == 3)
            // FILE: the names directly in the folder; PATH: in it and in every folder below.
            expression +=
                std::string(file ? "\\\\" : "\\\\(.*\\\\)?") + MaskAlternatives(fields[2]) + "$";
        else
            // FILE: that one file, with or without an extension; PATH: the folder and below.
            expression += file ? "$" : std::string(AndBelow);
        draft.protects.push_back(expression);
    }
}

} // namespace

void ConvertExcludeKeys(const Winapp2Entry& entry, Winapp2Draft& draft) {
    for (const Winapp2Key* key : entry.Family("ExcludeKey"))
        ConvertExcludeKey(*key, draft);
}
