#pragma once
// tralvine-plugin machine import DIR --windows ROOT | --image FILE [--profiles-only] |
// --wine PREFIX [--user NAME] and
// tralvine-plugin machine export-hives DIR OUTDIR: machines made from real installations, and a
// machine's registry written as hive files.
#include <ostream>
#include <string>
#include <vector>

namespace cli {

class CommandLine;

// `line` holds the words after the subcommand. Answers 0 when done, 1 when it failed (the
// message on `err`); raises UsageError for a wrong command line.
int RunMachineImport(CommandLine& line, std::ostream& out, std::ostream& err);
int RunMachineExportHives(CommandLine& line, std::ostream& out, std::ostream& err);

} // namespace cli
