// TEncIniFile::FlushFile: every section with lines, in the ANSI code page with CR LF.
#include "common/CodePage.h"
#include "pluginfile/AtomicFileWriter.h"
#include "pluginfile/ENCBIGINI.h"

namespace {

bool isAscii(std::string_view s) {
    for (char c : s)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

void writeLine(AtomicFileWriter& out, std::string_view utf8) {
    // Pure ASCII needs no code page conversion.
    if (isAscii(utf8))
        out.Write(utf8);
    else
        out.Write(Utf8ToAnsi(utf8));
    out.Write("\r\n");
}

} // namespace

void TEncIniFile::FlushFile() {
    // With nothing pending the file is not touched at all.
    if (!FHasChanged)
        return;
    // With no name the changes are discarded: the flag is cleared without writing anything.
    if (!FFileName.empty()) {
        AtomicFileWriter out(FFileName, FTextBufferSize > 0 ? FTextBufferSize : 0);
        const auto transformed = [&](const std::string& line) {
            return FEnDecryptFunction ? FEnDecryptFunction(line, true) : line;
        };
        for (int i = 0; i < FSectionList.Count(); ++i) {
            const TStringList& lines = FSectionList.GetSectionItems(i);
            if (lines.IsEmpty())
                continue;
            // Headers pass through the hook too, but the blank separator line does not.
            writeLine(out, transformed("[" + FSectionList[i] + "]"));
            for (const auto& item : lines)
                writeLine(out, FEnDecryptFunction ? transformed(item.text) : item.text);
            writeLine(out, "");
        }
        // Nothing replaces the target before this call; a raised error leaves FHasChanged set, so
        // a later flush writes again.
        out.Commit();
    }
    FHasChanged = false;
}
