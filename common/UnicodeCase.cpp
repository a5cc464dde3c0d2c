// Case mapping through the C.UTF-8 locale's tables.
#include "common/UnicodeCase.h"

#include <clocale>
#include <cwctype>
#include <locale.h>
#include <wctype.h>

namespace {

locale_t utf8Locale() {
    // Created once and kept for the life of the process.
    static const locale_t locale = [] {
        locale_t l = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
        // Some systems spell the locale "C.utf8". When neither name exists, the result stays null
        // and every non-ASCII character maps to itself.
        if (l == static_cast<locale_t>(0))
            l = newlocale(LC_CTYPE_MASK, "C.utf8", static_cast<locale_t>(0));
        return l;
    }();
    return locale;
}

bool mappable(char32_t c) {
    // Some characters are left unchanged: code points above U+10FFFF, such as the invalid-byte
    // values of DecodeForCompare, and every non-ASCII character when wchar_t is narrower than 4
    // bytes.
    return c <= 0x10FFFF && sizeof(wchar_t) >= 4;
}

} // namespace

char32_t ToLowerChar(char32_t c) {
    // ASCII letters map by the fixed distance 32 without the locale, e.g. 'A' (65) to 'a' (97).
    if (c < 0x80)
        return (c >= 'A' && c <= 'Z') ? c + 32 : c;
    const locale_t l = utf8Locale();
    if (l == static_cast<locale_t>(0) || !mappable(c))
        return c;
    return static_cast<char32_t>(towlower_l(static_cast<wint_t>(c), l));
}

char32_t ToUpperChar(char32_t c) {
    if (c < 0x80)
        return (c >= 'a' && c <= 'z') ? c - 32 : c;
    const locale_t l = utf8Locale();
    if (l == static_cast<locale_t>(0) || !mappable(c))
        return c;
    return static_cast<char32_t>(towupper_l(static_cast<wint_t>(c), l));
}

char32_t FoldChar(char32_t c) {
    if (c < 0x80)
        return (c >= 'A' && c <= 'Z') ? c + 32 : c;
    return ToLowerChar(ToUpperChar(c));
}
