#pragma once
// The log of a test run as a host shows it: one plain line per engine report, without time
// stamp or level, and the host's own lines around the run. The editor's log pane and the
// headless runner share this, so both show the same lines for the same run.
#include "engine/UMagicCleaner.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

// Receives one line (which may itself contain line breaks, as a report can).
using TLogLineSink = std::function<void(const std::string& line)>;

// The host's own lines.
inline constexpr std::string_view RunLogStart = "START";
inline constexpr std::string_view RunLogEnd = "ENDE";
inline constexpr std::string_view RunLogCriticalError = "Kritischer Fehler";
inline constexpr std::string_view RunLogVariablesUnresolved =
    "Plugin: Variablen nicht aufgelöst! Fehler in PlugIn ";
inline constexpr std::string_view RunLogPluginError = "Plugin: Fehler in PlugIn ";

std::string IndicatorCheckedLine(const std::string& ActionName, bool Fullfiled);
std::string ProtectedItemLine(const std::string& ProtectedItemsName);

// Binds OnLog, OnError, OnTrace, OnIndicatorChecked and OnIsProtectedItem to the sink.
void ConnectRunLog(TMagicCleaner& engine, TLogLineSink sink);

enum class TTestRunOutcome {
    NothingRan, // no record: unreadable plug-in, missing section, unresolved variables
    Succeeded,  // ParseActionItem answered true
    Failed,     // ParseActionItem answered false
};

// A test run as the editor does it: read the plug-in (`read` calls one of the engine's
// ReadActionInfo operations), log the line for a failed read, else "START", run it with the
// given simulation switch, "ENDE". An error raised while reading logs "Kritischer Fehler"; one
// raised while running propagates (and "ENDE" is not logged).
TTestRunOutcome
RunPluginTest(TMagicCleaner& engine, const TLogLineSink& sink,
              const std::function<std::unique_ptr<TActionInfo>(int32_t& nErrorCode)>& read,
              bool report, bool bDoAntiAction = false);
