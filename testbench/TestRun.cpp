/*
 * Runs one plug-in test on an engine made for that run. run refuses a real run on any machine but
 * the process's current one. For a preview, run tries RunPreviewOnOverlay first and falls back to
 * a TPreviewMachine copy when that gives no result. runOn applies the options, connects the log,
 * special functions, error sink, front-end binding and prompt, and wraps the before-action handler
 * with the cancel check. It then attaches the totals recorder and, when changes are wanted in a
 * real run, a change capture before RunPluginTest drives the reader's record.
 */
#include "testbench/TestRun.h"

#include "platform/machine/MachineError.h"
#include "system/USystemLevel.h"
#include "testbench/ChangeCapture.h"
#include "testbench/DiskCleanupSpecialFunctions.h"
#include "testbench/EngineSetup.h"
#include "testbench/OverlayPreview.h"
#include "testbench/PreviewMachine.h"

TTestRun::TTestRun(platform::Machine& machine, TTestRunOptions options)
    : machine_(machine), options_(std::move(options)) {}

TTestRunResult TTestRun::run(const TPluginReader& read, const TLogLineSink& sink) {
    // Cleared first, so a cancel from an earlier run does not stop this one.
    cancelRequested_ = false;
    // The deletion library works on the current machine: a real run elsewhere would reach the
    // wrong machine.
    if (options_.mode == TTestRunMode::Real && &machine_ != platform::Machine::currentOrNull())
        throw platform::EMachineError("a real run works on the current machine only");
    const TTestRunCalls calls{sink, errorSink, prompt, [this] { return cancelRequested_.load(); }};
    // Simulated and Real runs use the machine itself and are never previews; only Real mode passes
    // real as true.
    if (options_.mode != TTestRunMode::Preview)
        return runOn(machine_, read, calls, options_.mode == TTestRunMode::Real, false, {});

    // Handed to RunPreviewOnOverlay; without a result from it, the preview runs as real and
    // preview on a copy instead.
    std::string reason;
    std::optional<TTestRunResult> result = RunPreviewOnOverlay(
        machine_, calls,
        [&](platform::Machine& overlay, const TTestRunCalls& childCalls,
            const TChangeBasis& changeBasis) {
            return runOn(overlay, read, childCalls, true, true, changeBasis);
        },
        reason);
    if (result)
        return *result;
    // A preview's copy is the current machine while it lasts; the machine itself stays as it is.
    TPreviewMachine copy(machine_);
    result = runOn(copy.machine(), read, calls, true, true, copy.changeBasis());
    // Shared by every TTestRun in the process: exchange returns the old value, so only the first
    // fallback sees false, and later ones leave the reason empty.
    static std::atomic<bool> noted{false};
    if (!noted.exchange(true))
        result->previewOnCopyReason = reason;
    return *result;
}

TTestRunResult TTestRun::runOn(platform::Machine& machine, const TPluginReader& read,
                               const TTestRunCalls& calls, bool real, bool preview,
                               const TChangeBasis& changeBasis) {
    InitSystemLevel(machine);
    TMagicCleaner engine(machine);
    ApplyEditorEngineDefaults(engine);
    engine.SetCollectionMode(options_.collect);
    if (options_.days)
        engine.SetDaysUntilDelete(*options_.days);
    if (options_.backupFolder) {
        engine.SetBackupRegistryKeys(true);
        engine.SetBackupPath(*options_.backupFolder);
    }
    const TLogLineSink& sink = calls.sink;
    ConnectRunLog(engine, sink);
    ConnectSpecialFunctions(engine, sink);
    if (calls.errorSink)
        engine.OnError = [errorSink = calls.errorSink](const std::string& line) {
            errorSink(line);
            return true;
        };
    if (bindEngine)
        bindEngine(engine);
    if (calls.prompt.AskPath || calls.prompt.AskFile)
        engine.SetVarPrompt(calls.prompt);
    // A cancel request stops the run before its next action, as the host's own cancel does.
    TActionBeforeFunction before = engine.OnBeforeAction;
    engine.OnBeforeAction = [&calls, before](const std::string& name, TActionTyp type) {
        return calls.cancelRequested() || (before && before(name, type));
    };
    // A collection never removes a file, even in a real run: its totals are what would go.
    TRunTotalsRecorder totals(engine, real && !options_.collect, preview);

    std::optional<TChangeCapture> capture;
    // Previews count as real here, so they capture changes too; the capture exists before
    // RunPluginTest starts.
    if (options_.changes && real)
        capture.emplace(machine, changeBasis);

    TTestRunResult result;
    result.outcome = RunPluginTest(
        engine, sink,
        [&](int32_t& code) {
            // Each record the reader yields replaces the recorder's action lines with its action
            // or anti-action lines; a null record leaves them as they were.
            std::unique_ptr<TActionInfo> record = read(engine, code);
            if (record)
                totals.setActionLines(ActionLinesOf(*record, options_.anti));
            return record;
        },
        !real, options_.anti);
    result.totals = totals.totals();
    result.collectedSize = engine.CollectedSize();
    // A capture's changes are dropped when nothing ran.
    if (capture && result.outcome != TTestRunOutcome::NothingRan)
        result.changes = capture->changes();
    return result;
}
