#include "pluginfile/Utf8PluginFiles.h"

#include "common/CodePage.h"
#include "common/Text.h"

TEnDecryptFunction Utf8FileReadingHook() {
    return [](const std::string& line, bool bEncrypt) -> std::string {
        if (bEncrypt)
            return line;
        // The reader converted the line from the code page; every byte converts back as it was.
        std::string raw = Utf8ToAnsi(line);
        if (raw.starts_with(Utf8ByteOrderMark))
            raw.erase(0, Utf8ByteOrderMark.size());
        return IsValidUtf8(raw) ? raw : line;
    };
}
