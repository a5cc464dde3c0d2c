#pragma once
// Plug-in files saved as UTF-8 with a byte-order mark. The plug-in file reader takes every file
// as ANSI text, as the host does, so the mark would hide the first section header and every
// umlaut would read as two characters. The front ends read such a file through this line hook
// instead, which gives the reader the file's own UTF-8 lines.
#include "pluginfile/ENCBIGINI.h"

#include <string_view>

inline constexpr std::string_view Utf8ByteOrderMark = "\xEF\xBB\xBF";

// A reading hook (TEncIniFile::SetEnDecryptFunction, TMagicCleaner::OnEnDecrypt) for a file
// that starts with Utf8ByteOrderMark: each line as the file holds it, the mark dropped; a line
// that is no valid UTF-8 stays as the code page reads it. Lines to write pass unchanged.
TEnDecryptFunction Utf8FileReadingHook();
