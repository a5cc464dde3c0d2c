#pragma once
// proc: ends running processes of the machine recognised by file name, full path or file
// fingerprint, or starts a program, optionally waiting for it.
#include "common/StringList.h"
#include "platform/machine/Machine.h"

#include <cstdint>
#include <string>

class TMagicCleaner;

bool ExecuteProcessAction(TMagicCleaner& engine, const std::string& line,
                          TStringList& protectedItems);

// Ends the machine's process and waits up to 10 s for it. On failure errorText is the system's
// text for the error, or "Wait TimeOut".
bool KillProcessById(platform::Machine& machine, uint32_t processId, std::string& errorText);
// Starts the program of a command line of at most 511 characters; with `wait` the answer is
// whether it ended with exit code 0 (the run waits, processing the front end's messages).
bool StartProcess(platform::Machine& machine, const std::string& commandLine, bool wait);
