#include "engine/actions/InternAction.h"

#include "common/Text.h"
#include "engine/UMagicCleaner.h"
#include "engine/actions/BrowserTweaks.h"
#include "system/QZBaseUtils.h"

int BrowserTweakNumber(const std::string& line) {
    const std::string lowered = AnsiLowerCase(line);
    if (lowered.find("|sage_") != std::string::npos)
        return 0;
    const int32_t number = StrToIntDef(TextAfterOrEmpty(lowered, "_"), -1);
    return number >= 1 && number <= 8 ? number : 0;
}

bool ExecuteInternAction(TMagicCleaner& engine, const std::string& line,
                         TStringList& protectedItems) {
    if (const int number = BrowserTweakNumber(line))
        return RunBrowserTweak(engine, number, protectedItems);
    if (!engine.OnDoInternAction)
        return false;
    engine.OnDoInternAction(line, engine.Report());
    return true;
}
