#pragma once
// Plug-in files as the editor reads and writes them (host paths). Reading goes through the
// plug-in file reader with the editor's switches, so the buffer shows what the host would read;
// writing is plain text in the ANSI code page with CR LF line ends, never destroying the old
// file when the write fails.
#include "common/Exceptions.h"

#include <string>
#include <string_view>
#include <vector>

// A file that is no text (a program, an image, UTF-16): loading it would show an empty plug-in.
class ENotATextFile : public EInOutError {
public:
    explicit ENotATextFile(const std::string& path)
        : EInOutError(path, "Die Datei ist keine Textdatei und wird nicht geladen", 0) {}
};

struct TLoadedPluginText {
    // The reader's normalised text: for each section that has lines, "[name]", its lines and
    // one empty line. Comment lines survive only when they hold "=", lines without "=" are
    // dropped, blanks around the first "=" and one pair of enclosing quotes removed.
    std::vector<std::string> lines;
    // Lines of the file with content that the normalised text lost: comments and other lines
    // without "=", lines before the first section, duplicate sections, empty sections' headers.
    int droppedLines = 0;
};

// Reads a plug-in file as the editor loads it. Raises EInOutError when the file is missing or
// cannot be read, ENotATextFile when its bytes are no text.
TLoadedPluginText LoadPluginText(const std::string& hostPath);

// The line without its trailing blanks, tabs and other characters up to code 32.
std::string TrimTrailingControls(std::string_view line);

// The 1-based numbers of the lines (UTF-8) holding characters that the ANSI code page lacks:
// saving writes them as "?".
std::vector<int> LinesOutsideAnsiCodePage(const std::vector<std::string>& lines);

// Writes every line (UTF-8) in the ANSI code page, each followed by CR LF, to a temporary file
// beside the target that is flushed and renamed over it. Raises EInOutError; on failure the
// target is untouched.
void WriteAnsiTextFile(const std::string& hostPath, const std::vector<std::string>& lines);
