/*
 * Converts between the bytes of a text file and UTF-8 text. DecodeTextFile picks the encoding from
 * a leading byte-order mark and otherwise reads the bytes in the ANSI code page; EncodeTextFile
 * writes the matching mark back. UTF-16BE swaps each byte pair and reuses the little-endian
 * converters. IsAsciiText lets ANSI output and FitsAnsiCodePage skip code-page conversion.
 * IsPlainText combines a NUL check, UTF-8 validity and FindC1Control.
 */
#include "common/TextFileEncoding.h"

#include "common/CodePage.h"
#include "common/Text.h"
#include "common/Utf16.h"

#include <algorithm>

namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LeBom = "\xFF\xFE";
constexpr std::string_view kUtf16BeBom = "\xFE\xFF";

std::string SwapByteOrder(std::string_view bytes) {
    // Masking with ~1 rounds the length down to even, so a trailing odd byte is dropped: five
    // bytes give four swapped ones.
    std::string swapped(bytes.substr(0, bytes.size() & ~std::size_t{1}));
    for (std::size_t i = 0; i + 1 < swapped.size(); i += 2)
        std::swap(swapped[i], swapped[i + 1]);
    return swapped;
}

} // namespace

bool IsAsciiText(std::string_view text) {
    // Blocks of 64 bytes are or-ed together without a branch each, so that the compiler
    // can vectorise them; megabytes of exported text go through here.
    std::size_t i = 0;
    for (; i + 64 <= text.size(); i += 64) {
        unsigned char bits = 0;
        for (std::size_t j = 0; j < 64; ++j)
            bits |= static_cast<unsigned char>(text[i + j]);
        if (bits & 0x80)
            return false;
    }
    for (; i < text.size(); ++i)
        if (static_cast<unsigned char>(text[i]) & 0x80)
            return false;
    return true;
}

std::string DecodeTextFile(std::string_view bytes, TextFileEncoding* encoding) {
    TextFileEncoding found = TextFileEncoding::Ansi;
    std::string text;
    // The UTF-8 mark is tested first; FF FE is read as UTF-16LE and FE FF as UTF-16BE.
    if (bytes.starts_with(kUtf8Bom)) {
        found = TextFileEncoding::Utf8;
        text.assign(bytes.substr(kUtf8Bom.size()));
    } else if (bytes.starts_with(kUtf16LeBom)) {
        found = TextFileEncoding::Utf16Le;
        text = Utf16LeBytesToUtf8(bytes.substr(kUtf16LeBom.size()));
    } else if (bytes.starts_with(kUtf16BeBom)) {
        found = TextFileEncoding::Utf16Be;
        text = Utf16LeBytesToUtf8(SwapByteOrder(bytes.substr(kUtf16BeBom.size())));
    } else {
        text = AnsiToUtf8(bytes);
    }
    if (encoding)
        *encoding = found;
    return text;
}

std::string EncodeTextFile(std::string_view utf8, TextFileEncoding encoding) {
    switch (encoding) {
    case TextFileEncoding::Utf8:
        return std::string(kUtf8Bom) + std::string(utf8);
    case TextFileEncoding::Utf16Le:
        return std::string(kUtf16LeBom) + Utf8ToUtf16LeBytes(utf8);
    case TextFileEncoding::Utf16Be:
        return std::string(kUtf16BeBom) + SwapByteOrder(Utf8ToUtf16LeBytes(utf8));
    case TextFileEncoding::Ansi:
        break;
    }
    // ASCII is the same in every ANSI code page; large exports are mostly ASCII.
    return IsAsciiText(utf8) ? std::string(utf8) : Utf8ToAnsi(utf8);
}

bool FitsAnsiCodePage(std::string_view utf8) {
    // The round trip reproduces the text only if no character was lost converting it to the code
    // page.
    return IsAsciiText(utf8) || AnsiToUtf8(Utf8ToAnsi(utf8)) == utf8;
}

std::size_t FindC1Control(std::string_view utf8) {
    // A C1 control is encoded as C2 followed by 80..9F; stopping one byte before the end keeps i +
    // 1 in range.
    for (std::size_t i = 0; i + 1 < utf8.size(); ++i)
        if (static_cast<unsigned char>(utf8[i]) == 0xC2 &&
            static_cast<unsigned char>(utf8[i + 1]) >= 0x80 &&
            static_cast<unsigned char>(utf8[i + 1]) <= 0x9F)
            return i;
    return std::string_view::npos;
}

bool IsPlainText(std::string_view bytes) {
    // A NUL byte rejects UTF-16 files of mostly ASCII characters, whose every other byte is zero,
    // as well as most binaries.
    if (bytes.find('\0') != std::string_view::npos)
        return false;
    if (bytes.starts_with(kUtf8Bom))
        bytes.remove_prefix(kUtf8Bom.size());
    return IsValidUtf8(bytes) || FindC1Control(AnsiToUtf8(bytes)) == std::string_view::npos;
}
