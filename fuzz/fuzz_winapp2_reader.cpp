// Fuzzes the Winapp2.ini reader and the conversion of its entries: any bytes parse without a
// crash; keys are trimmed and valid UTF-8; a converted entry gives plug-in lines that cannot
// break the plug-in file (no line feed, no section header) and a file name that stays in the
// output folder.
#include "authoring/winapp2/Winapp2Conversion.h"
#include "authoring/winapp2/Winapp2Source.h"
#include "common/Text.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

void Check(bool holds, const char* what, const std::string& text) {
    if (holds)
        return;
    std::fprintf(stderr, "%s: [%s]\n", what, text.c_str());
    std::abort();
}

bool Trimmed(const std::string& text) {
    return text.empty() || (static_cast<unsigned char>(text.front()) > ' ' &&
                            static_cast<unsigned char>(text.back()) > ' ');
}

bool SafeFileName(const std::string& name) {
    return name.size() > 4 && name.ends_with(".sig") && name.find('/') == std::string::npos &&
           name.find('\\') == std::string::npos && name.find('\0') == std::string::npos;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    for (const Winapp2Entry& entry : ParseWinapp2(bytes)) {
        Check(IsValidUtf8(entry.section) && IsValidUtf8(entry.name), "entry name", entry.section);
        for (const Winapp2Key& key : entry.keys)
            Check(IsValidUtf8(key.name) && IsValidUtf8(key.value) && Trimmed(key.name) &&
                      Trimmed(key.value) && key.line >= entry.line,
                  "key", key.name + "=" + key.value);
        const Winapp2Conversion conversion = ConvertWinapp2Entry(entry);
        if (!conversion.converted) {
            Check(!conversion.refusal.empty(), "refused without a reason", entry.section);
            continue;
        }
        Check(SafeFileName(conversion.fileName), "file name", conversion.fileName);
        const std::vector<std::string> text = Winapp2PluginText(conversion);
        Check(!text.empty() && text.front() == "[1]", "first line", entry.section);
        for (std::size_t i = 1; i < text.size(); ++i) {
            const std::string& line = text[i];
            // The plug-in reader ends lines at LF only (a CR before it is dropped).
            Check(IsValidUtf8(line) && line.find('\n') == std::string::npos &&
                      !(line.starts_with('[') && line.ends_with(']')),
                  "plug-in line", line);
        }
    }
    return 0;
}
