#include "editor/PluginTextFile.h"

#include "common/CodePage.h"
#include "pluginfile/AtomicFileWriter.h"
#include "pluginfile/ENCBIGINI.h"

std::vector<std::string> ReadNormalisedPluginText(const std::string& hostPath) {
    TEncBigIniFile reader;
    reader.SetFlagDropCommentLines(false);
    reader.SetFlagFilterOutInvalid(true);
    reader.SetFlagDropWhiteSpace(true);
    reader.SetFlagDropApostrophes(true);
    reader.SetFileName(hostPath);
    TStringList all;
    reader.ReadAll(all);
    std::vector<std::string> lines;
    lines.reserve(static_cast<size_t>(all.Count()));
    for (int i = 0; i < all.Count(); ++i)
        lines.push_back(all[i]);
    return lines;
}

std::string TrimTrailingControls(std::string_view line) {
    size_t end = line.size();
    while (end > 0 && static_cast<unsigned char>(line[end - 1]) <= 32)
        --end;
    return std::string(line.substr(0, end));
}

void WriteAnsiTextFile(const std::string& hostPath, const std::vector<std::string>& lines) {
    AtomicFileWriter writer(hostPath, 64 * 1024);
    for (const std::string& line : lines) {
        writer.Write(Utf8ToAnsi(line));
        writer.Write("\r\n");
    }
    writer.Commit();
}
