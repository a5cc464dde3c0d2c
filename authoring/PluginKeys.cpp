/*
 * Sorts a section key into a kind and, where the key is off, suggests what it was probably meant
 * to be. Classify tries the numbered families first, then the fixed keys, then the tolerated ones,
 * taking the key exactly as written. ClassifyKey calls it, then retries with blanks trimmed, and
 * finally looks for the closest family or fixed key.
 */
#include "authoring/PluginKeys.h"

#include "authoring/LintContext.h"
#include "common/Text.h"

#include <vector>

namespace authoring {

namespace {

constexpr std::string_view FixedKeys[] = {"Name",   "Katalog", "ShortHelp",       "AutoActivate",
                                          "Parent", "Symbol",  "PatternMatching", "AdminRequired",
                                          "UID",    "ID"};
constexpr std::string_view ToleratedKeys[] = {"Author", "LastModified"};

bool AllDigits(std::string_view text) {
    if (text.empty())
        return false;
    for (const char c : text)
        if (c < '0' || c > '9')
            return false;
    return true;
}

KeyName Classify(std::string_view key) {
    KeyName name;
    // Numbered keys first: they make up most of a plug-in, and no fixed key is one.
    for (const std::string_view family : KeyFamilies) {
        // The first letter tells most families apart without a comparison of the whole name
        // (a letter's two cases differ in the bit 0x20 only).
        if (key.empty() || (key[0] | 0x20) != (family[0] | 0x20))
            continue;
        // AllDigits rejects an empty suffix, so a bare family name such as "Action" is not a
        // numbered key.
        if (!StartsIgnoringAsciiCase(key, family) || !AllDigits(key.substr(family.size())))
            continue;
        const std::string_view digits = key.substr(family.size());
        // A leading zero or more than nine digits makes the key unread; nine digits at most also
        // keeps number within int. The suggestion drops the zeros: "Action007" gives "Action7",
        // and "Action000" gives "Action1".
        if (digits[0] == '0' || digits.size() > 9) {
            name.kind = KeyKind::LeadingZero;
            const std::size_t nonZero = digits.find_first_not_of('0');
            name.suggestion =
                std::string(family) +
                (nonZero == std::string_view::npos ? "1" : std::string(digits.substr(nonZero)));
            return name;
        }
        name.kind = KeyKind::Numbered;
        name.family = family;
        for (const char digit : digits)
            name.number = name.number * 10 + (digit - '0');
        return name;
    }
    for (const std::string_view fixed : FixedKeys)
        if (EqualIgnoringAsciiCase(key, fixed)) {
            name.kind = KeyKind::Fixed;
            return name;
        }
    for (const std::string_view tolerated : ToleratedKeys)
        if (EqualIgnoringAsciiCase(key, tolerated)) {
            name.kind = KeyKind::Tolerated;
            return name;
        }
    return name;
}

} // namespace

KeyName ClassifyKey(std::string_view key) {
    KeyName name = Classify(key);
    if (name.kind != KeyKind::Unknown)
        return name;
    const std::string trimmed = Trim(key);
    // Only when trimming changes the key and the trimmed key is known: " Action1" becomes Blanks
    // with the suggestion "Action1".
    if (trimmed != key && Classify(trimmed).kind != KeyKind::Unknown) {
        name.kind = KeyKind::Blanks;
        name.suggestion = trimmed;
        return name;
    }
    // A near miss: a numbered key with a misspelt family keeps its number.
    std::size_t digitsAt = key.size();
    while (digitsAt > 0 && key[digitsAt - 1] >= '0' && key[digitsAt - 1] <= '9')
        --digitsAt;
    if (digitsAt < key.size()) {
        const std::string family = ClosestName(
            key.substr(0, digitsAt),
            std::vector<std::string_view>(std::begin(KeyFamilies), std::end(KeyFamilies)));
        if (!family.empty())
            name.suggestion = family + std::string(key.substr(digitsAt));
    } else {
        // A key with no trailing digits can only be a misspelt fixed key, so only those are
        // compared.
        name.suggestion = ClosestName(
            key, std::vector<std::string_view>(std::begin(FixedKeys), std::end(FixedKeys)));
    }
    return name;
}

} // namespace authoring
