#pragma once
// tralvine-plugin import winapp2 FILE --out DIR [--only NAME-PATTERN] [--force]
//
// Converts the entries of a Winapp2.ini file into plug-in files in DIR, one per entry. Prints
// one line per entry that was not converted or was converted with a note, then a summary.
// Existing files are replaced only with --force.
#include <ostream>
#include <string>
#include <vector>

namespace cli {

// Exit status 0 when the import ran, 1 when the file could not be read or holds no entry.
// Raises UsageError for a wrong command line.
int RunImportCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

} // namespace cli
