#include "system/RegFileText.h"

#include "platform/registry/RegValueData.h"
#include "platform/registry/RegistryTypes.h"

#include <cstdio>

using namespace platform;

namespace {

// A line of bytes is folded when a piece would bring it to this length.
constexpr std::size_t kFoldLength = 77;

// The common case of ExportsAsText without its conversions: UTF-16 units that are all ASCII
// other than null, CR and LF, then exactly one terminating null. Fills `text` only when it answers
// yes; no is not final, the general test decides then.
bool AsciiUnitsOfSz(std::string_view data, std::string& text) {
    if (data.size() < 2 || data.size() % 2 != 0 || data[data.size() - 2] != '\0' ||
        data.back() != '\0')
        return false;
    const std::size_t units = data.size() / 2 - 1;
    for (std::size_t i = 0; i < units; ++i) {
        const char low = data[2 * i];
        if (data[2 * i + 1] != '\0' || low == '\0' || low == '\r' || low == '\n' ||
            static_cast<unsigned char>(low) >= 0x80)
            return false;
    }
    text.resize(units);
    for (std::size_t i = 0; i < units; ++i)
        text[i] = data[2 * i];
    return true;
}

// Text form only where the import gives back the same bytes: one terminating null, no line
// break inside (it would end the line), the text's own UTF-16 form.
bool ExportsAsText(std::string_view data, std::string& text) {
    if (AsciiUnitsOfSz(data, text))
        return true;
    text = ReadSzData(data);
    if (text.find_first_of("\r\n") != std::string::npos)
        return false;
    return MakeSzData(text) == data;
}

void AppendEscaped(std::string& out, std::string_view text) {
    for (char c : text) {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
}

// The bytes after the line's head, which began at `lineStart` in `out`. The characters are
// written into room made beforehand: a large export appends millions of them.
void AppendBytes(std::string& out, std::size_t lineStart, std::string_view data) {
    static constexpr char kDigits[] = "0123456789abcdef";
    // Three characters a byte; a fold ("\\", CR LF, two blanks) comes after 25 bytes at least.
    const std::size_t start = out.size();
    out.resize(start + 3 * data.size() + 5 * (data.size() / 16 + 1) + 2);
    char* const base = out.data();
    char* p = base + start;
    for (std::size_t i = 0; i < data.size(); ++i) {
        const auto byte = static_cast<unsigned char>(data[i]);
        const bool last = i + 1 == data.size();
        *p++ = kDigits[byte >> 4];
        *p++ = kDigits[byte & 0xF];
        if (!last)
            *p++ = ',';
        // The piece that brings the line to the limit still goes on it, then the line is
        // folded; the last piece never folds, so no line is left without a piece.
        if (!last && static_cast<std::size_t>(p - base) - lineStart >= kFoldLength) {
            *p++ = '\\';
            *p++ = '\r';
            *p++ = '\n';
            lineStart = static_cast<std::size_t>(p - base);
            *p++ = ' ';
            *p++ = ' ';
        }
    }
    *p++ = '\r';
    *p++ = '\n';
    out.resize(static_cast<std::size_t>(p - base));
}

} // namespace

std::string RegFileEscape(std::string_view text) {
    std::string escaped;
    escaped.reserve(text.size() + 2);
    AppendEscaped(escaped, text);
    return escaped;
}

// Each line goes straight onto `out`: an export of many values builds no line of its own.
void AppendRegValueLines(std::string& out, std::string_view name, uint32_t type,
                         std::string_view data) {
    const std::size_t lineStart = out.size();
    if (name.empty()) {
        out += "@=";
    } else {
        out += '"';
        AppendEscaped(out, name);
        out += "\"=";
    }
    std::string text;
    if (type == REG_SZ && ExportsAsText(data, text)) {
        out += '"';
        AppendEscaped(out, text);
        out += "\"\r\n";
        return;
    }
    if (type == REG_DWORD && data.size() == 4) {
        static constexpr char kDigits[] = "0123456789abcdef";
        const uint32_t value = *ReadDwordData(data);
        out += "dword:";
        for (int shift = 28; shift >= 0; shift -= 4)
            out += kDigits[(value >> shift) & 0xF];
        out += "\r\n";
        return;
    }
    if (type == REG_BINARY) {
        out += "hex:";
    } else {
        out += "hex(";
        out += std::to_string(type);
        out += "):";
    }
    AppendBytes(out, lineStart, data);
}
