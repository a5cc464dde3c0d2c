#pragma once
// tralvine-plugin lint FILE|DIR... [--machine DIR] [--format text|json] [--fix [--renumber]]
//
// Lints plug-in files (a folder: every *.sig, *.kat, *.ukn and *.txt below it). Text output is
// one line per finding in the compilers' form; JSON is one document. --machine also resolves
// the variables on that machine. --fix first applies the safe fixes in place (through a
// temporary file); --renumber with it also closes the gaps of numbered families.
#include <ostream>
#include <string>
#include <vector>

namespace cli {

// Exit status: 1 when an error was found, 0 otherwise. Raises UsageError for a wrong command
// line or a path that does not exist.
int RunLintCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

} // namespace cli
