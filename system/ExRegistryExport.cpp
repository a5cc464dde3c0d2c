// TExRegistry: export of a subtree to a .reg file.
#include "common/StringList.h"
#include "common/TextFileEncoding.h"
#include "platform/registry/RegistryTypes.h"
#include "system/ExRegistry.h"
#include "system/RegFileText.h"
#include "system/WholeFile.h"

using namespace platform;

namespace {

constexpr std::string_view kHeader = "Windows Registry Editor Version 5.00";

// ANSI when the text fits the code page, else UTF-16LE, so that no character is lost.
TextFileEncoding EncodingFor(std::string_view text, TextFileEncoding preferred) {
    if (preferred == TextFileEncoding::Ansi && !FitsAnsiCodePage(text))
        return TextFileEncoding::Utf16Le;
    return preferred;
}

} // namespace

std::string TExRegistry::ExportKeyText(bool Remove) {
    std::string text;
    text += kHeader;
    text += "\r\n";
    const std::string rootName(RootKeyLongName(fLocalRoot ? fLocalRoot : RootKey()));
    fLastExportKey.clear();
    // One transaction for the whole walk: every read shares it (instead of one each) and the
    // file shows the tree as it was at one moment.
    Registry::Batch snapshot(registry());
    Walk(
        [&](const std::string& keyName, const std::string& valueName, uint32_t dataType,
            const void* data, int32_t DataLen, bool, bool&) {
            if (keyName != fLastExportKey) {
                text += Remove ? "\r\n[-" : "\r\n[";
                text += rootName;
                text += '\\';
                text += keyName;
                text += "]\r\n";
                fLastExportKey = keyName;
            }
            if (DataLen <= 0)
                return;
            AppendRegValueLines(text, valueName, dataType,
                                std::string_view(static_cast<const char*>(data),
                                                 static_cast<std::size_t>(DataLen)));
        },
        true, false);
    snapshot.commit();
    text += "\r\n";
    return text;
}

void TExRegistry::ExportKey(const std::string& fileName, bool Remove, bool Append) {
    const bool appendMode = Append && WholeFileExists(fFiles, fileName);
    std::string text = ExportKeyText(Remove);
    if (!appendMode) {
        // ASCII is its own ANSI form: the text is written as it stands, without a copy.
        if (IsAsciiText(text))
            WriteWholeFile(fFiles, fileName, text);
        else
            WriteWholeFile(fFiles, fileName,
                           EncodeTextFile(text, EncodingFor(text, TextFileEncoding::Ansi)));
        return;
    }
    TextFileEncoding encoding = TextFileEncoding::Ansi;
    TStringList lines;
    lines.SetText(DecodeTextFile(ReadWholeFile(fFiles, fileName), &encoding));
    std::string combined = lines.Text();
    combined.append(text, kHeader.size() + 2, std::string::npos); // without the header line
    WriteWholeFile(fFiles, fileName, EncodeTextFile(combined, EncodingFor(combined, encoding)));
}
