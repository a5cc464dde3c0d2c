#pragma once
// A fresh sandboxed machine in a temporary folder for one test suite, with helpers to put a
// plug-in file on it and to capture an engine's reports as log lines.
#include "engine/UMagicCleaner.h"
#include "platform/machine/Machine.h"
#include "tests/support/TestMachine.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace engine_testing {

// A fresh machine in a temporary folder (tests/support/TestMachine.h); plug-in files are
// written with writePlugin or writeTextFile (ANSI code page, CR LF).
using EngineTestMachine = test_support::TestMachine;

// Every report of an engine as the log pane shows it, one entry per report.
// Collects the log lines of an engine while it lives; unbinds the engine's events when it goes,
// so an engine that outlives the capture never writes into a dead one.
class LogCapture {
public:
    explicit LogCapture(TMagicCleaner& engine);
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;
    std::vector<std::string> lines;

private:
    TMagicCleaner& engine_;
};

} // namespace engine_testing
