#pragma once
// Plug-in files and signature files are read with the same tolerant switches: comment lines
// and lines without "=" dropped, blanks around the first "=" and one pair of enclosing quotes
// removed, trailing blanks kept; every line passes the host's line hook.
#include "pluginfile/ENCBIGINI.h"

#include <string>

// Sets the switches and the hook on `ini`, then loads the host file. Raises EInOutError when
// the file cannot be read or is no regular file (a FIFO is refused at once, never waited on).
void OpenPluginFile(TEncBigIniFile& ini, const std::string& hostFile,
                    const TEnDecryptFunction& hook);
