#pragma once
// What a plug-in author needs to write process and LSP lines that recognise a program:
//
//   ps [--hash] [--machine DIR]       the machine's processes, "ID  C:\path" a line in the
//                                     host's order; --hash adds each program's fingerprint
//   fingerprint WINPATH... [--machine DIR]
//                                     "FINGERPRINT  WINPATH" a line, the value a "HASH" line
//                                     compares; a file that cannot be read is named on standard
//                                     error and the exit status is 1
#include <ostream>
#include <string>
#include <vector>

namespace cli {

int RunPsCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
int RunFingerprintCommand(const std::vector<std::string>& args, std::ostream& out,
                          std::ostream& err);

} // namespace cli
