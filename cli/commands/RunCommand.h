#pragma once
// tralvine-plugin run FILE [--machine DIR] [--real] [--section NAME] [--anti] [--collect]
//                          [--days N] [--answer-path DIR] [--answer-file FILE]
//
// Reads the plug-in of section NAME ("1") from the host file FILE as the engine does, runs it on
// the machine (simulated unless --real) and prints the lines the editor's log pane would show
// for that run, one per report, from "START" to "ENDE". ASKPATH and ASKFile variables take their
// answers from --answer-path and --answer-file; without them the prompt counts as cancelled.
#include <ostream>
#include <string>
#include <vector>

namespace cli {

// Exit status of a run: 0 the plug-in ran without failure, 1 a step failed, 2 nothing ran
// (unreadable plug-in, missing section, unresolved variables). Raises UsageError for a wrong
// command line.
int RunRunCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

} // namespace cli
