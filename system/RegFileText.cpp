#include "system/RegFileText.h"

#include "platform/registry/RegValueData.h"
#include "platform/registry/RegistryTypes.h"

#include <cstdio>

using namespace platform;

namespace {

// A line of bytes is folded when a piece would bring it to this length.
constexpr std::size_t kFoldLength = 77;

// Text form only where the import gives back the same bytes: one terminating null, no line
// break inside (it would end the line), the text's own UTF-16 form.
bool ExportsAsText(std::string_view data, std::string& text) {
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

// The bytes after the line's head, which began at `lineStart` in `out`.
void AppendBytes(std::string& out, std::size_t lineStart, std::string_view data) {
    static constexpr char kDigits[] = "0123456789abcdef";
    for (std::size_t i = 0; i < data.size(); ++i) {
        const auto byte = static_cast<unsigned char>(data[i]);
        const bool last = i + 1 == data.size();
        out += kDigits[byte >> 4];
        out += kDigits[byte & 0xF];
        if (!last)
            out += ',';
        // The piece that brings the line to the limit still goes on it, then the line is
        // folded; the last piece never folds, so no line is left without a piece.
        if (!last && out.size() - lineStart >= kFoldLength) {
            out += "\\\r\n";
            lineStart = out.size();
            out += "  ";
        }
    }
    out += "\r\n";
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
