// ParseActionItem: the run of one plug-in. Administrator check, preconditions, protected items,
// then every action line through the dispatcher; a failed action is counted and the run goes
// on, a cancelled one ends it.
#include "engine/UMagicCleaner.h"
#include "engine/actions/ProtectedKeys.h"
#include "system/USystemLevel.h"

namespace {

// Leaves the engine without a current plug-in and without a cancellation on every way out of a
// run, also when an executor raises.
class RunScope {
public:
    RunScope(TActionInfo*& current, bool& canceled) : current_(current), canceled_(canceled) {}
    ~RunScope() {
        current_ = nullptr;
        canceled_ = false;
    }
    RunScope(const RunScope&) = delete;
    RunScope& operator=(const RunScope&) = delete;

private:
    TActionInfo*& current_;
    bool& canceled_;
};

const std::string kStep = "Untersuchung Aktionselement: ";

} // namespace

bool TMagicCleaner::ParseActionItem(TActionInfo* action, bool bDoAntiAction) {
    FbCanceled = false;
    FCollectedSize = 0;
    RunScope scope(FCurrentAction, FbCanceled);
    DoTrace("ParseActionItem: START");
    if (!action) {
        DoTrace(kStep + "0 Fehler sind aufgetreten");
        DoTrace(kStep + ": ENDE");
        return true;
    }
    FCurrentAction = action;
    DoTrace("ParseActionItem: " + action->ActionName);
    return runActionItem(*action, bDoAntiAction);
}

bool TMagicCleaner::runActionItem(TActionInfo& action, bool bDoAntiAction) {
    if (action.bAdminRequired && !IsAdminGroupMember) {
        DoError(kStep + "Administrator erforderlich - nicht erfüllt");
        return false;
    }

    TStringList* actions = bDoAntiAction ? action.lAntiActions.get() : action.lActions.get();
    const TStringList* indicators =
        bDoAntiAction ? action.lAntiIndicators.get() : action.lIndicators.get();

    if (indicators) {
        const bool fulfilled = CheckIndicators(*indicators);
        if (!FCollectionMode && OnIndicatorChecked)
            OnIndicatorChecked(action.ActionName, fulfilled);
        if (!fulfilled) {
            DoError(kStep + "Aktionsvoraussetzung nicht erfüllt.");
            return false;
        }
    }

    TStringList noProtectedItems;
    TStringList& protectedItems =
        action.lProtectionList ? *action.lProtectionList : noProtectedItems;
    if (action.lProtectionList) {
        if (action.PatternMatching) {
            DoTrace(kStep + "Geschütztes Element bereits berücksichtigt" + protectedItems.Text());
        } else if (ConvertProtectList(protectedItems)) {
            DoTrace(kStep + "Geschütztes Element" + protectedItems.Text());
        } else {
            DoError(kStep + "Geschütztes Element Fehler" + protectedItems.Text());
            return false;
        }
    }

    // Beneath every executor, the registry itself refuses to change a protected key.
    const RegistryProtectionScope registryProtection(*this, protectedItems);
    int errorCount = 0;
    if (actions) {
        for (int i = 0; i < actions->Count(); ++i) {
            const std::string line = (*actions)[i]; // a copy: executors may not change the list
            DoTrace(kStep + line);
            if (!ExecuteAction(line, protectedItems)) {
                DoError(kStep + "nicht erfolgreich " + line);
                ++errorCount;
            }
            if (FbCanceled)
                return false;
        }
    }

    DoTrace(kStep + std::to_string(errorCount) + " Fehler sind aufgetreten");
    DoTrace(kStep + ": ENDE");
    return errorCount == 0;
}

bool TMagicCleaner::IsIndicatorFullfiled(const TActionInfo* action, bool bDoAntiAction) {
    if (!action)
        return false;
    const TStringList* list =
        bDoAntiAction ? action->lAntiIndicators.get() : action->lIndicators.get();
    return list ? CheckIndicators(*list) : false;
}
