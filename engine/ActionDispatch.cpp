// The dispatcher: types an action line by its keyword and runs it through the executor of
// that type, between OnBeforeAction (which may cancel the run) and OnAfterAction.
#include "common/Text.h"
#include "engine/UMagicCleaner.h"
#include "engine/actions/ActionExecutor.h"
#include "system/QZBaseUtils.h"

TActionTyp TMagicCleaner::ActionTypeOf(std::string_view keyword) {
    // "intern" is tested on the beginning only: internal actions carry more text after it.
    // Compared without a lower-cased copy: the linter asks this for every action line.
    if (StartsTextAscii("intern", keyword))
        return atInternal;
    static constexpr struct {
        std::string_view keyword;
        TActionTyp type;
    } exactKeywords[] = {
        {"wait", atWait}, {"reg", atReg},   {"file", atFile},       {"path", atPath},
        {"proc", atProc}, {"serv", atServ}, {"ini", atIni},         {"ras", atRas},
        {"com", atCom},   {"lsp", atLSP},   {"regex", atRegExport},
    };
    for (const auto& entry : exactKeywords)
        if (SameTextAscii(keyword, entry.keyword))
            return entry.type;
    return atUnknown;
}

bool TMagicCleaner::ExecuteAction(const std::string& line, TStringList& protectedItems) {
    DoTrace("AkTION: Start");
    const TStringList fields = SplitText(line, "|", true);
    if (fields.Count() == 0) {
        DoError("Aktion: Fehler - Parameter, params = 0");
        return false;
    }
    const TActionTyp type = ActionTypeOf(fields[0]);
    const std::string actionName = FCurrentAction ? FCurrentAction->ActionName : std::string();

    if (!FCollectionMode && OnBeforeAction && OnBeforeAction(actionName, type)) {
        DoLog("Abbruch durch Nutzer");
        FbCanceled = true;
        return false;
    }
    // A size-collection run counts only what file and folder actions would remove.
    if (FCollectionMode && type != atFile && type != atPath)
        return false;

    bool result = false;
    const TActionExecutor& replacement = FExecutorOverrides[type];
    if (TActionExecutor executor = replacement ? replacement : ExecutorFor(type))
        result = executor(*this, line, protectedItems);
    else
        DoError("Aktion: unbekannter Aktionstyp " + fields[0]);

    if (!FCollectionMode && OnAfterAction)
        OnAfterAction(actionName, type);
    DoTrace("Aktion: ENDE");
    return result;
}

void TMagicCleaner::SetActionExecutor(TActionTyp type, TActionExecutor executor) {
    FExecutorOverrides[type] = std::move(executor);
}
