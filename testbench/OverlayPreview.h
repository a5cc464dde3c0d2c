#pragma once
// A preview that cannot write the machine by construction: a child process enters a private
// user and mount namespace in which an overlay lies over the machine's folder (reads from the
// machine, writes into a temporary upper folder) and runs the plug-in for real there. The run,
// the programs it starts and their children live and die in that namespace; the machine's own
// running processes are seen as in a real run and ended by none of its actions. Log lines,
// questions and the result come back to the front end's process, which answers the questions
// (whether to go on before each action among them).
#include "testbench/TestRun.h"

#include <functional>
#include <optional>
#include <string>

// Runs the plug-in for real on the overlay's machine (the current machine of the child), with
// the calls that reach the front end and how the overlay's files stand to the machine's.
using TOverlayRun = std::function<TTestRunResult(platform::Machine& overlay,
                                                 const TTestRunCalls& calls, const TChangeBasis&)>;

// The preview's result; nothing (with the reason) when the kernel refuses the namespace or the
// overlay, or a drive of the machine lies outside its folder: nothing ran then. An error the run
// raised is raised again here, as is the end of the child by a signal.
std::optional<TTestRunResult> RunPreviewOnOverlay(platform::Machine& machine,
                                                  const TTestRunCalls& calls,
                                                  const TOverlayRun& run, std::string& reason);
