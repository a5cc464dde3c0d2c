#pragma once
// One test run of a plug-in, the same for both front ends: the options in, the log lines out
// through a sink as the engine reports them, the totals and the machine's changes as the result.
// The run makes its own engine (the editor's defaults), on the machine or, for a preview, in a
// process of its own that sees the machine through an overlay (or, where the kernel refuses
// that, on a throwaway copy); a front end adds only its own bindings (prompts, colours) and
// shows the lines and the result.
#include "engine/PathVariables.h"
#include "engine/UMagicCleaner.h"
#include "platform/snapshot/SnapshotDifference.h"
#include "testbench/ChangeCapture.h"
#include "testbench/RunLog.h"
#include "testbench/RunTotals.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

enum class TTestRunMode {
    Simulated, // reports what would happen, changes nothing
    Real,      // changes the machine
    Preview,   // runs for real on an overlay or a copy: the machine stays as it was
};

struct TTestRunOptions {
    TTestRunMode mode = TTestRunMode::Simulated;
    bool collect = false;                    // a size collection instead of a run
    bool anti = false;                       // the plug-in's anti-actions
    std::optional<int32_t> days;             // files younger than this many days stay
    std::optional<std::string> backupFolder; // registry backups there (a Windows path)
    bool changes = false;                    // the machine's changes (real runs and previews)
};

struct TTestRunResult {
    TTestRunOutcome outcome = TTestRunOutcome::NothingRan;
    TRunTotals totals;
    std::vector<platform::MachineChange> changes; // with options.changes
    int64_t collectedSize = 0;                    // of a size collection
    // Why a preview ran on a copy of the machine instead of an overlay; given once per program,
    // for a front end to say once.
    std::string previewOnCopyReason;
};

// What a run reports to its front end and asks it, wherever the run itself takes place.
struct TTestRunCalls {
    TLogLineSink sink;
    TLogLineSink errorSink;                // empty: the failures go to the sink
    TVariablePrompt prompt;                // empty: the engine's own
    std::function<bool()> cancelRequested; // asked before each action
};

// Reads the record to run with the run's engine (one of its ReadActionInfo operations).
using TPluginReader =
    std::function<std::unique_ptr<TActionInfo>(TMagicCleaner& engine, int32_t& nErrorCode)>;

class TTestRun {
public:
    TTestRun(platform::Machine& machine, TTestRunOptions options);

    // Called on the run's engine after the defaults and the log are bound. A preview may run
    // in a process of its own: this sets only the engine's own behaviour (file reading hooks,
    // fixed answers) and touches no state of the front end.
    std::function<void(TMagicCleaner&)> bindEngine;
    // The engine's failures, which are log lines too; without one they go to the sink.
    TLogLineSink errorSink;
    // Asked when a plug-in variable needs the user. These and the sinks are always called in
    // the front end's own process, so they may show dialogs and touch widgets.
    TVariablePrompt prompt;

    // Runs the plug-in; a real run needs the process's current machine (the deletion library
    // works on it) and raises EMachineError on any other. The log lines go to `sink` in the
    // engine's order, the special functions' lines among them. An error raised while running
    // propagates (no "ENDE"), as the engine raises it; one while making the preview's copy too.
    TTestRunResult run(const TPluginReader& read, const TLogLineSink& sink);

    // Asks a running run to stop before its next action (from the run's thread, e.g. from a
    // front end's event handling during the run).
    void cancel() { cancelRequested_ = true; }

private:
    // One run on `machine`, which a preview has made the current machine.
    TTestRunResult runOn(platform::Machine& machine, const TPluginReader& read,
                         const TTestRunCalls& calls, bool real, bool preview,
                         const TChangeBasis& changeBasis);

    platform::Machine& machine_;
    TTestRunOptions options_;
    std::atomic<bool> cancelRequested_{false};
};
