/*
 * Loads a plug-in file by reading its raw bytes, refusing non-text, and running them through the
 * plug-in file reader with fixed switches. It then estimates how many content lines that
 * normalising lost. Saving converts each UTF-8 line to the ANSI code page, ends it with CR LF and
 * commits through an atomic writer. LinesOutsideAnsiCodePage lets a caller warn about lines that
 * conversion would change before saving.
 */
#include "editor/PluginTextFile.h"

#include "common/CodePage.h"
#include "common/Text.h"
#include "common/TextFileEncoding.h"
#include "pluginfile/AtomicFileWriter.h"
#include "pluginfile/ENCBIGINI.h"
#include "pluginfile/Utf8PluginFiles.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

namespace {

std::string ReadWholeFile(const std::string& hostPath) {
    std::ifstream file(hostPath, std::ios::binary);
    if (!file)
        throw EInOutError(hostPath, std::strerror(errno), errno);
    // Read in binary mode, so CR bytes and the end-of-file mark reach the text check and the line
    // count unchanged.
    std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (file.bad())
        throw EInOutError(hostPath, std::strerror(errno), errno);
    return bytes;
}

// Lines with something in them: not empty, not only blanks, not the end-of-file mark.
int ContentLines(std::string_view bytes) {
    int count = 0;
    while (!bytes.empty()) {
        const std::size_t lf = bytes.find('\n');
        const std::string_view line = bytes.substr(0, lf);
        // The end-of-file mark, alone or followed by the CR of a CR LF end, is not content.
        if (!Trim(line).empty() && line != "\x1A" && line != "\x1A\r")
            ++count;
        if (lf == std::string_view::npos)
            break;
        bytes.remove_prefix(lf + 1);
    }
    return count;
}

} // namespace

TLoadedPluginText LoadPluginText(const std::string& hostPath) {
    const std::string bytes = ReadWholeFile(hostPath);
    if (!IsPlainText(bytes))
        throw ENotATextFile(hostPath);
    TEncBigIniFile reader;
    reader.SetFlagDropCommentLines(false);
    reader.SetFlagFilterOutInvalid(true);
    reader.SetFlagDropWhiteSpace(true);
    reader.SetFlagDropApostrophes(true);
    // Only files starting with the UTF-8 byte order mark get the UTF-8 reading hook.
    if (std::string_view(bytes).starts_with(Utf8ByteOrderMark))
        reader.SetEnDecryptFunction(Utf8FileReadingHook());
    reader.SetFileName(hostPath);
    TStringList all;
    reader.ReadAll(all);
    TLoadedPluginText loaded;
    loaded.lines.reserve(static_cast<size_t>(all.Count()));
    int kept = 0;
    for (int i = 0; i < all.Count(); ++i) {
        loaded.lines.push_back(all[i]);
        if (!all[i].empty())
            ++kept;
    }
    // Kept lines include section headers: a file with a header, three key lines and one comment
    // has 5 content lines, and the reader keeps 4 non-empty lines, so 1 is dropped. The result
    // never goes below zero.
    loaded.droppedLines = std::max(0, ContentLines(bytes) - kept);
    return loaded;
}

std::string TrimTrailingControls(std::string_view line) {
    size_t end = line.size();
    while (end > 0 && static_cast<unsigned char>(line[end - 1]) <= 32)
        --end;
    return std::string(line.substr(0, end));
}

std::vector<int> LinesOutsideAnsiCodePage(const std::vector<std::string>& lines) {
    std::vector<int> numbers;
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (!FitsAnsiCodePage(lines[i]))
            numbers.push_back(static_cast<int>(i) + 1);
    return numbers;
}

void WriteAnsiTextFile(const std::string& hostPath, const std::vector<std::string>& lines) {
    AtomicFileWriter writer(hostPath, 64 * 1024);
    for (const std::string& line : lines) {
        writer.Write(Utf8ToAnsi(line));
        writer.Write("\r\n");
    }
    writer.Commit();
}
