// Substitution of plug-in variables ("%1%", "%2%"...) and global path variables into plug-in
// lines. Names are replaced one after the other, each everywhere in the line and ignoring case,
// so a value inserted early is searched for the names that follow it.
#include "engine/PathVariableSubstitution.h"

#include "common/Text.h"
#include "common/UnicodeCase.h"
#include "engine/PathVariables.h"

#include <algorithm>

namespace {

// The form in which two texts meet when case is ignored (the comparison's own folding).
std::u32string FoldKey(std::string_view text) {
    std::u32string key;
    key.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size();)
        key.push_back(FoldChar(DecodeForCompare(text, pos)));
    return key;
}

// A name of the form "%NAME%" without another "%" inside can only occur in a line as one of
// the texts between two neighbouring percent signs.
bool IsPercentDelimited(std::string_view name) {
    return name.size() >= 2 && name.front() == '%' && name.back() == '%' &&
           name.substr(1, name.size() - 2).find('%') == std::string_view::npos;
}

// The folded texts "%...%" between neighbouring percent signs of a line.
std::vector<std::u32string> PercentSegments(std::string_view line) {
    std::vector<std::u32string> segments;
    std::size_t open = line.find('%');
    while (open != std::string_view::npos) {
        const std::size_t close = line.find('%', open + 1);
        if (close == std::string_view::npos)
            break;
        segments.push_back(FoldKey(line.substr(open, close - open + 1)));
        open = close;
    }
    return segments;
}

} // namespace

std::string InsertableValue(std::string_view value, VariableInsertion insertion) {
    switch (insertion) {
    case VariableInsertion::AsIs:
        break;
    case VariableInsertion::DoubledBackslashes:
        return ReplaceAll(value, "\\", "\\\\");
    case VariableInsertion::RegexLiteral: {
        // The protection test searches lower-cased texts: the value goes in lower-cased too,
        // or a path variable's capitals would keep its expression from ever matching.
        std::string escaped;
        escaped.reserve(value.size() + 8);
        for (char c : AnsiLowerCase(value)) {
            if (std::string_view("\\^$.|?*+()[]{}").find(c) != std::string_view::npos)
                escaped += '\\';
            escaped += c;
        }
        return escaped;
    }
    }
    return std::string(value);
}

void TVariableReplacements::Add(std::string name, std::string value) {
    Replacement r;
    r.simple = IsPercentDelimited(name);
    if (r.simple)
        r.key = FoldKey(name);
    r.name = std::move(name);
    r.value = std::move(value);
    replacements_.push_back(std::move(r));
}

void TVariableReplacements::AddGlobals(const TStringList& globalVars, VariableInsertion insertion) {
    for (int i = 0; i < globalVars.Count(); ++i) {
        const std::string name = globalVars.Names(i);
        // A name that occurs twice takes the value of its first line.
        const int first = globalVars.IndexOfName(name);
        const std::string value = globalVars.ValueFromIndex(first < 0 ? i : first);
        // A variable without a value (its program is missing) must not vanish from a line:
        // "%X%\*.ini" would become "\*.ini", the root of the drive. The placeholder names a
        // folder that never exists, so the line finds nothing.
        Add(name, InsertableValue(Trim(value).empty() ? std::string(UnresolvedGlobalVar) : value,
                                  insertion));
    }
}

std::string TVariableReplacements::ApplyTo(std::string line) const {
    return *ApplyWithin(std::move(line), std::string::npos);
}

std::optional<std::string> TVariableReplacements::ApplyWithin(std::string line,
                                                              std::size_t limit) const {
    if (replacements_.empty())
        return line;
    std::vector<std::u32string> segments = PercentSegments(line);
    for (const Replacement& r : replacements_) {
        if (r.name.empty())
            continue;
        if (r.simple) {
            const auto hits = std::count(segments.begin(), segments.end(), r.key);
            if (hits == 0)
                continue;
            // Neighbouring segments share a percent sign, so at least half of them are
            // replaced: a line that is bound to grow past the limit is not built at all.
            const std::size_t sure = (static_cast<std::size_t>(hits) + 1) / 2;
            if (limit != std::string::npos && r.value.size() > r.name.size() &&
                line.size() + sure * (r.value.size() - r.name.size()) > limit)
                return std::nullopt;
        }
        std::string replaced = ReplaceAllIgnoreCase(line, r.name, r.value);
        if (replaced.size() > limit)
            return std::nullopt;
        if (replaced != line) {
            line = std::move(replaced);
            segments = PercentSegments(line);
        }
    }
    return line;
}

std::string PluginVariableToken(int number) {
    std::string token = "%";
    token += std::to_string(number);
    token += '%';
    return token;
}

bool SubstituteVars(TStringList& lines, const TStringList& globalVars,
                    const TStringList& pluginVars, VariableInsertion insertion) {
    TVariableReplacements replacements;
    for (int k = 0; k < pluginVars.Count(); ++k)
        replacements.Add(PluginVariableToken(k + 1), InsertableValue(pluginVars[k], insertion));
    replacements.AddGlobals(globalVars, insertion);
    bool withinLimit = true;
    for (int i = 0; i < lines.Count(); ++i) {
        // A value may hold the token of a later variable; the line may not grow without end.
        // Twice the limit leaves room for values with doubled backslashes.
        std::optional<std::string> line =
            replacements.ApplyWithin(lines[i], std::max(2 * MaxVariableLength, lines[i].size()));
        if (!line) {
            withinLimit = false;
            continue;
        }
        if (*line != lines[i])
            lines.Put(i, std::move(*line));
    }
    return withinLimit;
}
