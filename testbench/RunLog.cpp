/*
 * Turns a plug-in test into the host's log lines. ConnectRunLog routes the engine's report
 * callbacks to one sink. RunPluginTest logs one line for a failed read, else runs the record
 * between the start and end lines.
 */
#include "testbench/RunLog.h"

#include <exception>

// The status text follows the name directly, with no separator.
std::string IndicatorCheckedLine(const std::string& ActionName, bool Fullfiled) {
    return ActionName + (Fullfiled ? "Voraussetzung erfüllt" : "Voraussetzung NICHT erfüllt");
}

std::string ProtectedItemLine(const std::string& ProtectedItemsName) {
    return "Geschütztes Objekt: " + ProtectedItemsName;
}

void ConnectRunLog(TMagicCleaner& engine, TLogLineSink sink) {
    // Each lambda holds its own copy of the sink, so the callbacks stay usable after the caller's
    // sink is gone.
    engine.OnLog = [sink](const std::string& msg) { sink(msg); };
    engine.OnTrace = [sink](const std::string& msg) { sink(msg); };
    engine.OnError = [sink](const std::string& msg) {
        sink(msg);
        return true;
    };
    engine.OnIndicatorChecked = [sink](const std::string& name, bool fulfilled) {
        sink(IndicatorCheckedLine(name, fulfilled));
    };
    engine.OnIsProtectedItem = [sink](const std::string& item) { sink(ProtectedItemLine(item)); };
}

TTestRunOutcome
RunPluginTest(TMagicCleaner& engine, const TLogLineSink& sink,
              const std::function<std::unique_ptr<TActionInfo>(int32_t& nErrorCode)>& read,
              bool report, bool bDoAntiAction) {
    int32_t code = 0;
    std::unique_ptr<TActionInfo> record;
    try {
        record = read(code);
    } catch (const std::exception&) {
        sink(std::string(RunLogCriticalError));
        return TTestRunOutcome::NothingRan;
    }
    // Code 1 is unresolved variables and any other nonzero code a plug-in error. A zero code with
    // no record returns without a line.
    if (code == 1) {
        sink(std::string(RunLogVariablesUnresolved));
        return TTestRunOutcome::NothingRan;
    }
    if (code != 0) {
        sink(std::string(RunLogPluginError));
        return TTestRunOutcome::NothingRan;
    }
    if (!record)
        return TTestRunOutcome::NothingRan;
    sink(std::string(RunLogStart));
    // Overrides whatever report setting the engine had before.
    engine.SetReport(report);
    const bool succeeded = engine.ParseActionItem(record.get(), bDoAntiAction);
    sink(std::string(RunLogEnd));
    return succeeded ? TTestRunOutcome::Succeeded : TTestRunOutcome::Failed;
}
