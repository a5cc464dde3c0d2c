#pragma once
// The clean-up plug-in the file-action runs share, and the files it works on: five files in the
// machine's %TEMP%, each holding its own name below %TEMP% ("Cache\a.tmp" is 11 bytes).
#include "platform/machine/Machine.h"

#include <string>

namespace cli_testing {

// Deletes Cache\*.tmp recursively but keeps Cache\keep.tmp, removes Logs with the folder itself,
// and creates C:\Neu.
extern const char* const kCleanupPlugin;

// Writes Cache\a.tmp, Cache\sub\b.tmp, Cache\keep.tmp, Logs\old.log and Logs\note.txt below
// %TEMP% and answers the %TEMP% folder.
std::string SeedCleanupFiles(platform::Machine& machine);

} // namespace cli_testing
