// UTF-8 decoding and encoding (RFC 3629: no overlong forms, no surrogates, nothing above
// U+10FFFF).
#include "common/Text.h"
#include "common/UnicodeCase.h"

namespace {

// Decodes a well-formed sequence at pos; answers its length, or 0 when the bytes are invalid.
std::size_t decodeValid(std::string_view s, std::size_t pos, char32_t& out) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    // The caller must ensure pos < s.size(), because the first byte is read without a check.
    const unsigned char b0 = byte(pos);
    if (b0 < 0x80) {
        out = b0;
        return 1;
    }
    std::size_t len;
    char32_t c;
    char32_t min;
    // Lead bytes 0xC0 and 0xC1 could only start overlong two-byte forms, and 0xF5 to 0xFF only
    // values above U+10FFFF, so they fall to the invalid branch.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        len = 2, c = b0 & 0x1F, min = 0x80;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        len = 3, c = b0 & 0x0F, min = 0x800;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        len = 4, c = b0 & 0x07, min = 0x10000;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text is invalid, e.g. 0xE2 as the last byte.
    if (pos + len > s.size())
        return 0;
    for (std::size_t i = 1; i < len; ++i) {
        const unsigned char b = byte(pos + i);
        if ((b & 0xC0) != 0x80)
            return 0;
        c = (c << 6) | (b & 0x3F);
    }
    // The min test rejects overlong forms: E0 80 80 would give 0, which is below 0x800. The other
    // tests reject F4 90 80 80 (0x110000) and encoded surrogates such as ED A0 80 (0xD800).
    if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        return 0;
    out = c;
    return len;
}

} // namespace

bool IsValidUtf8(std::string_view s) {
    for (std::size_t pos = 0; pos < s.size();) {
        if (static_cast<unsigned char>(s[pos]) < 0x80) {
            ++pos;
            continue;
        }
        char32_t c;
        const std::size_t len = decodeValid(s, pos, c);
        if (len == 0)
            return false;
        pos += len;
    }
    return true;
}

char32_t DecodeUtf8(std::string_view s, std::size_t& pos) {
    char32_t c;
    const std::size_t len = decodeValid(s, pos, c);
    if (len == 0) {
        ++pos;
        // Only one byte is consumed, so each byte of a broken sequence yields its own U+FFFD and
        // decoding picks up again at the next byte.
        return 0xFFFD;
    }
    pos += len;
    return c;
}

char32_t DecodeForCompare(std::string_view s, std::size_t& pos) {
    char32_t c;
    const std::size_t len = decodeValid(s, pos, c);
    if (len == 0)
        return kInvalidByteBase + static_cast<unsigned char>(s[pos++]);
    pos += len;
    return c;
}

void AppendUtf8(std::string& out, char32_t c) {
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        c = 0xFFFD;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        // Two bytes cover U+0080 to U+07FF, e.g. U+00E9 gives C3 A9.
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

std::size_t Utf8Length(std::string_view s) {
    // ASCII text, as good as all of it, counts one character a byte.
    std::size_t count = 0;
    while (count < s.size() && static_cast<unsigned char>(s[count]) < 0x80)
        ++count;
    // From the first non-ASCII byte on, each decoded character counts once, and so does each
    // invalid byte, as DecodeUtf8 advances pos.
    for (std::size_t pos = count; pos < s.size(); ++count)
        DecodeUtf8(s, pos);
    return count;
}
