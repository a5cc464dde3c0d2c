/*
 * Converts GUIDs between 16 bytes in text order and the 38-character braced text, and makes random
 * version 4 GUIDs. kGroupBytes drives both parsing and formatting, so the two walk the same
 * 4-2-2-2-6 grouping.
 */
#include "platform/machine/Guid.h"

#include "common/Text.h"

#include <random>

namespace platform {

namespace {

// Hex digit groups of the text form, in bytes: 4-2-2-2-6.
constexpr int kGroupBytes[] = {4, 2, 2, 2, 6};

} // namespace

std::optional<Guid> ParseGuid(std::string_view text) {
    // 38 is two braces, 32 hex digits and four dashes. Any other length is refused before any
    // indexing.
    if (text.size() != 38 || text.front() != '{' || text.back() != '}')
        return std::nullopt;
    Guid guid;
    std::size_t pos = 1;
    int byte = 0;
    for (int group = 0; group < 5; ++group) {
        if (group > 0 && text[pos++] != '-')
            return std::nullopt;
        for (int i = 0; i < kGroupBytes[group]; ++i, pos += 2) {
            int hi = HexDigitValue(text[pos]);
            int lo = HexDigitValue(text[pos + 1]);
            if (hi < 0 || lo < 0)
                return std::nullopt;
            // Two digits make one byte, high digit first: "7F" gives 127.
            guid.bytes[byte++] = static_cast<uint8_t>(hi * 16 + lo);
        }
    }
    return guid;
}

std::string FormatGuid(const Guid& guid) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text = "{";
    int byte = 0;
    for (int group = 0; group < 5; ++group) {
        if (group > 0)
            text += '-';
        for (int i = 0; i < kGroupBytes[group]; ++i, ++byte) {
            // High nibble then low nibble, always in upper-case letters.
            text += kDigits[guid.bytes[byte] >> 4];
            text += kDigits[guid.bytes[byte] & 15];
        }
    }
    return text + "}";
}

Guid NewGuid() {
    // The kernel's random source: GUIDs made by two processes at once must differ too.
    std::random_device source;
    Guid guid;
    for (int i = 0; i < 16; i += 4) {
        uint32_t bits = source();
        for (int j = 0; j < 4; ++j)
            guid.bytes[i + j] = static_cast<uint8_t>(bits >> (8 * j));
    }
    // Byte 6 opens the third group, so its text always starts with 4. Byte 8 opens the fourth
    // group, whose first digit becomes 8, 9, A or B.
    guid.bytes[6] = static_cast<uint8_t>((guid.bytes[6] & 0x0F) | 0x40); // version 4
    guid.bytes[8] = static_cast<uint8_t>((guid.bytes[8] & 0x3F) | 0x80); // RFC 4122 variant
    return guid;
}

std::string NewGuidText() {
    return FormatGuid(NewGuid());
}

} // namespace platform
