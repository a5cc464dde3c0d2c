// Integer parsing with the rules of Delphi's Val/TryStrToInt: leading blanks, a sign, then
// decimal digits or a hexadecimal prefix ("$", "x", "X", "0x", "0X") and hex digits. Nothing may
// follow the digits. Decimal texts must fit the signed range; hexadecimal texts may use every
// bit of the type and wrap into the negative range ("$FFFFFFFF" is -1).
#include "common/Text.h"

int HexDigitValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

namespace {

// Parses into an unsigned magnitude of `bits` bits. Answers false for anything that is no
// integer of that width.
template <class Signed, class Unsigned> std::optional<Signed> parse(std::string_view s) {
    constexpr Unsigned maxMagnitude = static_cast<Unsigned>(~Unsigned(0));
    std::size_t i = 0;
    while (i < s.size() && s[i] == ' ')
        ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '-' || s[i] == '+'))
        negative = s[i++] == '-';
    if (i >= s.size())
        return std::nullopt;

    const bool hex = s[i] == '$' || s[i] == 'x' || s[i] == 'X' ||
                     (s[i] == '0' && i + 1 < s.size() && (s[i + 1] == 'x' || s[i + 1] == 'X'));
    Unsigned value = 0;
    if (hex) {
        i += s[i] == '0' ? 2 : 1;
        if (i >= s.size())
            return std::nullopt;
        for (; i < s.size(); ++i) {
            const int d = HexDigitValue(s[i]);
            if (d < 0 || value > (maxMagnitude >> 4))
                return std::nullopt;
            value = static_cast<Unsigned>((value << 4) | static_cast<Unsigned>(d));
        }
        // Every bit pattern is a value; the sign negates it with wrap-around, as Val does.
        const Unsigned bits = negative ? static_cast<Unsigned>(Unsigned(0) - value) : value;
        return static_cast<Signed>(bits);
    }

    constexpr Unsigned positiveLimit = maxMagnitude >> 1; // 2^(n-1) - 1
    const Unsigned limit = negative ? positiveLimit + 1 : positiveLimit;
    for (; i < s.size(); ++i) {
        if (s[i] < '0' || s[i] > '9')
            return std::nullopt;
        const auto d = static_cast<Unsigned>(s[i] - '0');
        if (value > (limit - d) / 10)
            return std::nullopt;
        value = value * 10 + d;
    }
    const Unsigned bits = negative ? static_cast<Unsigned>(Unsigned(0) - value) : value;
    return static_cast<Signed>(bits);
}

} // namespace

std::optional<int32_t> TryStrToInt(std::string_view s) {
    return parse<int32_t, uint32_t>(s);
}

std::optional<int64_t> TryStrToInt64(std::string_view s) {
    return parse<int64_t, uint64_t>(s);
}

int32_t StrToIntDef(std::string_view s, int32_t def) {
    return TryStrToInt(s).value_or(def);
}
