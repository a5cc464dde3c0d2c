/*
 * Routes an intern line. A line selecting a built-in browser tweak runs that tweak. For a clean-up
 * function number, the files its clean-up would remove are first checked against the protected
 * items, and a protected one ends the action. Any other line, or a clean-up with nothing
 * protected, goes to the host's OnDoInternAction with the Report flag, and without a handler the
 * action fails.
 */
#include "engine/actions/InternAction.h"

#include "common/Text.h"
#include "engine/UMagicCleaner.h"
#include "engine/actions/BrowserTweaks.h"
#include "engine/actions/ProtectedTargets.h"
#include "engine/actions/SageCategories.h"
#include "platform/machine/DiskCleanup.h"
#include "system/QZBaseUtils.h"

int BrowserTweakNumber(const std::string& line) {
    // A line carrying the sage marker is never a tweak, whatever number follows.
    if (FindTextIgnoreCase(line, SageMarker) != std::string::npos)
        return 0;
    const std::string lowered = AnsiLowerCase(line);
    // The number is read from the text after "_" in the lowered line: "intern_3" gives 3, while
    // "intern_9" or a missing number gives 0.
    const int32_t number = StrToIntDef(TextAfterOrEmpty(lowered, "_"), -1);
    return number >= 1 && number <= 8 ? number : 0;
}

namespace {

// The first file that the clean-up of special function `number` would remove and that is a
// protected item; empty when there is none. The clean-up program knows no protected items, so
// the engine looks before it starts it.
std::string ProtectedCleanupCandidate(TMagicCleaner& engine, int number,
                                      const TStringList& protectedItems) {
    // With no protected items nothing can be found, so the candidates are not walked.
    if (protectedItems.Count() == 0)
        return {};
    std::vector<std::string> categories;
    // For SageAllCategories an empty category list is passed; any other number selects its own
    // single category key.
    if (number != SageAllCategories)
        categories.emplace_back(SageCategoryKeys[static_cast<std::size_t>(number)]);
    TProtectedTargets targets(engine, protectedItems);
    std::string found;
    platform::ForEachCleanupCandidate(engine.Machine(), categories, [&](const std::string& path) {
        if (targets.IsProtected(path))
            found = path;
        // The walk continues while nothing is found, so it stops at the first protected path.
        return found.empty();
    });
    return found;
}

} // namespace

bool ExecuteInternAction(TMagicCleaner& engine, const std::string& line,
                         TStringList& protectedItems) {
    if (const int number = BrowserTweakNumber(line))
        return RunBrowserTweak(engine, number, protectedItems);
    // A negative number is no clean-up function and skips this check.
    if (const int number = SageFunctionNumber(line); number >= 0) {
        const std::string item = ProtectedCleanupCandidate(engine, number, protectedItems);
        if (!item.empty()) {
            engine.DoError("Aktion Intern: error protected item in the clean-up folders " + item);
            return false;
        }
    }
    if (!engine.OnDoInternAction)
        return false;
    engine.OnDoInternAction(line, engine.Report());
    return true;
}
