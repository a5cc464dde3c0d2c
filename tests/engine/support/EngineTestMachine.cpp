/*
 * Sends each log line from the engine into the capture's list through ConnectRunLog. When the
 * capture is destroyed, it sets the engine's five event handlers back to null.
 */
#include "tests/engine/support/EngineTestMachine.h"

#include "testbench/RunLog.h"

namespace engine_testing {

LogCapture::LogCapture(TMagicCleaner& engine) : engine_(engine) {
    ConnectRunLog(engine, [this](const std::string& line) { lines.push_back(line); });
}

LogCapture::~LogCapture() {
    engine_.OnLog = nullptr;
    engine_.OnError = nullptr;
    engine_.OnTrace = nullptr;
    engine_.OnIndicatorChecked = nullptr;
    engine_.OnIsProtectedItem = nullptr;
}

} // namespace engine_testing
