#pragma once
// Plug-in files as the editor reads and writes them (host paths). Reading goes through the
// plug-in file reader with the editor's switches, so the buffer shows what the host would read;
// writing is plain text in the ANSI code page with CR LF line ends, never destroying the old
// file when the write fails.
#include <string>
#include <string_view>
#include <vector>

// The reader's normalised text of a file: for each section that has lines, "[name]", its lines
// and one empty line. Comment lines survive only when they hold "=", lines without "=" are
// dropped, blanks around the first "=" and one pair of enclosing quotes removed. Raises
// EInOutError when the file cannot be read.
std::vector<std::string> ReadNormalisedPluginText(const std::string& hostPath);

// The line without its trailing blanks, tabs and other characters up to code 32.
std::string TrimTrailingControls(std::string_view line);

// Writes every line (UTF-8) in the ANSI code page, each followed by CR LF, to a temporary file
// beside the target that is flushed and renamed over it. Raises EInOutError; on failure the
// target is untouched.
void WriteAnsiTextFile(const std::string& hostPath, const std::vector<std::string>& lines);
