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

void AppendBytes(std::string& out, std::string line, std::string_view data) {
    static constexpr char kDigits[] = "0123456789abcdef";
    for (std::size_t i = 0; i < data.size(); ++i) {
        const auto byte = static_cast<unsigned char>(data[i]);
        const bool last = i + 1 == data.size();
        line += kDigits[byte >> 4];
        line += kDigits[byte & 0xF];
        if (!last)
            line += ',';
        // The piece that brings the line to the limit still goes on it, then the line is
        // folded; the last piece never folds, so no line is left without a piece.
        if (!last && line.size() >= kFoldLength) {
            line += "\\\r\n";
            out += line;
            line.assign("  ");
        }
    }
    out += line;
    out += "\r\n";
}

} // namespace

std::string RegFileEscape(std::string_view text) {
    std::string escaped;
    escaped.reserve(text.size() + 2);
    for (char c : text) {
        if (c == '"' || c == '\\')
            escaped += '\\';
        escaped += c;
    }
    return escaped;
}

void AppendRegValueLines(std::string& out, std::string_view name, uint32_t type,
                         std::string_view data) {
    std::string line = name.empty() ? std::string("@=") : "\"" + RegFileEscape(name) + "\"=";
    std::string text;
    if (type == REG_SZ && ExportsAsText(data, text)) {
        out += line + "\"" + RegFileEscape(text) + "\"\r\n";
        return;
    }
    if (type == REG_DWORD && data.size() == 4) {
        char digits[16];
        std::snprintf(digits, sizeof digits, "%8.8x", *ReadDwordData(data));
        out += line + "dword:" + digits + "\r\n";
        return;
    }
    line += type == REG_BINARY ? std::string("hex:") : "hex(" + std::to_string(type) + "):";
    AppendBytes(out, std::move(line), data);
}
