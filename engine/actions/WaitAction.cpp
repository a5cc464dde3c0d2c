// The wait executor: half-second sleeps with the front end's messages processed after each.
// A simulation waits as well, so that a plug-in's timing can be tried.
#include "engine/actions/WaitAction.h"

#include "common/Text.h"
#include "engine/UMagicCleaner.h"
#include "platform/machine/MessagePump.h"
#include "system/QZBaseUtils.h"

#include <chrono>
#include <thread>

namespace {
constexpr auto kPumpInterval = std::chrono::milliseconds(500);
}

bool ExecuteWaitAction(TMagicCleaner& engine, const std::string& line, TStringList&) {
    engine.DoTrace("WaitAction: Start");
    const TStringList fields = SplitText(line, "|", true);
    if (fields.Count() - 1 < 1) {
        engine.DoError("WaitAction: error not enough params");
        engine.DoTrace("WaitAction: END");
        return false;
    }
    const int32_t seconds = StrToIntDef(fields[1], 0);
    engine.DoError("WaitAction: Waiting for " + std::to_string(seconds) + " seconds");
    for (int64_t i = 0; i < 2 * int64_t(seconds); ++i) {
        std::this_thread::sleep_for(kPumpInterval);
        platform::processMessages();
    }
    engine.DoTrace("WaitAction: END");
    return true;
}
