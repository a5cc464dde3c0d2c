#include "testbench/TestRun.h"

#include "platform/machine/MachineError.h"
#include "system/USystemLevel.h"
#include "testbench/ChangeCapture.h"
#include "testbench/DiskCleanupSpecialFunctions.h"
#include "testbench/EngineSetup.h"
#include "testbench/PreviewMachine.h"

TTestRun::TTestRun(platform::Machine& machine, TTestRunOptions options)
    : machine_(machine), options_(std::move(options)) {}

TTestRunResult TTestRun::run(const TPluginReader& read, const TLogLineSink& sink) {
    cancelRequested_ = false;
    const bool preview = options_.mode == TTestRunMode::Preview;
    const bool real = options_.mode != TTestRunMode::Simulated;
    // A preview's copy is the current machine while it lasts (the deletion library works on
    // the current machine); the machine itself stays as it is.
    // The deletion library works on the current machine: a real run elsewhere would reach the
    // wrong machine.
    if (options_.mode == TTestRunMode::Real && &machine_ != platform::Machine::currentOrNull())
        throw platform::EMachineError("a real run works on the current machine only");
    std::optional<TPreviewMachine> copy;
    if (preview)
        copy.emplace(machine_);
    platform::Machine& machine = preview ? copy->machine() : machine_;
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
    ConnectRunLog(engine, sink);
    ConnectSpecialFunctions(engine, sink);
    if (errorSink)
        engine.OnError = [this](const std::string& line) {
            errorSink(line);
            return true;
        };
    if (bindEngine)
        bindEngine(engine);
    if (prompt.AskPath || prompt.AskFile)
        engine.SetVarPrompt(prompt);
    // A cancel request stops the run before its next action, as the host's own cancel does.
    TActionBeforeFunction before = engine.OnBeforeAction;
    engine.OnBeforeAction = [this, before](const std::string& name, TActionTyp type) {
        return cancelRequested_.load() || (before && before(name, type));
    };
    // A collection never removes a file, even in a real run: its totals are what would go.
    TRunTotalsRecorder totals(engine, real && !options_.collect, preview);

    std::optional<TChangeCapture> capture;
    if (options_.changes && real)
        capture.emplace(machine, preview ? copy->contentComparer() : platform::ContentComparer());

    TTestRunResult result;
    result.outcome = RunPluginTest(
        engine, sink,
        [&](int32_t& code) {
            std::unique_ptr<TActionInfo> record = read(engine, code);
            if (record)
                totals.setActionLines(ActionLinesOf(*record, options_.anti));
            return record;
        },
        !real, options_.anti);
    result.totals = totals.totals();
    result.collectedSize = engine.CollectedSize();
    if (capture && result.outcome != TTestRunOutcome::NothingRan)
        result.changes = capture->changes();
    return result;
}
