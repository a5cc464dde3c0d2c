/*
 * Builds the store's comparison form of names, splits subkey paths into names, and counts UTF-16
 * length for the name limit. FoldedName writes each upper-cased UTF-16 unit high byte first.
 */
#include "platform/registry/RegistryNames.h"

#include "common/Text.h"
#include "platform/errors/WinError.h"

namespace platform::registry_detail {

namespace {

void appendUnitBigEndian(std::string& out, char16_t unit) {
    out.push_back(static_cast<char>(unit >> 8));
    out.push_back(static_cast<char>(unit & 0xFF));
}

} // namespace

std::string FoldedName(std::string_view utf8) {
    std::string folded;
    folded.reserve(utf8.size() * 2);
    bool ascii = true;
    for (char c : utf8) {
        // Pure ASCII takes a fast path that upper-cases only a to z: "ab" becomes the bytes 00 41
        // 00 42.
        if (static_cast<unsigned char>(c) >= 0x80) {
            ascii = false;
            break;
        }
        appendUnitBigEndian(folded, static_cast<char16_t>(c >= 'a' && c <= 'z' ? c - 32 : c));
    }
    if (ascii)
        return folded;
    // Once any byte is non-ASCII, the ASCII output is discarded and the whole name is upper-cased
    // by AnsiUpperCase and re-encoded.
    folded.clear();
    const std::string upper = AnsiUpperCase(utf8);
    for (std::size_t pos = 0; pos < upper.size();) {
        const char32_t c = DecodeUtf8(upper, pos);
        if (c >= 0x10000) {
            // Characters above the BMP become surrogate pairs: U+1F600 gives 0xF600, so the high
            // unit is 0xD800+0x3D=0xD83D and the low unit is 0xDC00+0x200=0xDE00.
            appendUnitBigEndian(folded, static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
            appendUnitBigEndian(folded, static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
        } else {
            appendUnitBigEndian(folded, static_cast<char16_t>(c));
        }
    }
    return folded;
}

uint32_t SplitSubKeyPath(std::string_view subKey, bool leadingBackslashOk,
                         std::vector<std::string_view>& names) {
    names.clear();
    if (!subKey.empty() && subKey.front() == '\\') {
        if (!leadingBackslashOk)
            return ERROR_BAD_PATHNAME;
        subKey.remove_prefix(1);
    }
    std::size_t start = 0;
    // Using <= lets the final segment be taken after the last backslash; empty segments are
    // skipped, so "A\\B\" yields "A" and "B", and an empty path yields no names.
    while (start <= subKey.size()) {
        std::size_t end = subKey.find('\\', start);
        if (end == std::string_view::npos)
            end = subKey.size();
        if (end > start)
            names.push_back(subKey.substr(start, end - start));
        start = end + 1;
    }
    return ERROR_SUCCESS;
}

std::size_t Utf16Length(std::string_view utf8) {
    std::size_t units = 0;
    for (std::size_t pos = 0; pos < utf8.size();)
        units += DecodeUtf8(utf8, pos) >= 0x10000 ? 2 : 1;
    return units;
}

} // namespace platform::registry_detail
