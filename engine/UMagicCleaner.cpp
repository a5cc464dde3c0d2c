// TMagicCleaner: creation, switches, reporting and the delegation to its variable and
// protected-item parts. Reading, the run cycle, dispatch, indicators and signatures have their
// own files.
#include "engine/UMagicCleaner.h"

#include "engine/PathVariables.h"
#include "engine/ProtectedItems.h"
#include "system/QZBaseUtils.h"
#include "system/SrvCtrl.h"

#include <algorithm>

// IncludeTrailingBackslash lets "C:\Program Files" and "C:\Program Files\" both give "C:\Program
// Files\Tralvine\".
std::string TMagicCleaner::DefaultOwnPath(const platform::Machine& machine) {
    return IncludeTrailingBackslash(machine.layout().programFiles) + "Tralvine\\";
}

TMagicCleaner::TMagicCleaner(platform::Machine& machine)
    : FMachine(machine), FReferenceDay(std::chrono::system_clock::now()) {
    // The service controller is fully configured here, before any service action can reach it
    // through SrvCtrl().
    FSrvCtrl = std::make_unique<TSrvCtrl>(FMachine);
    FSrvCtrl->SetAccess(AllSrvAccessTypes());
    FSrvCtrl->SetActive(false);
    FSrvCtrl->SetMachine("localhost");
    FSrvCtrl->SetVerifyAction(false);
    FGlobalVars = std::make_unique<TPathVariables>(FMachine, DefaultOwnPath(FMachine));
    // Protected-item matches pass through the same hold as the text events, but with no
    // CollectionMode check. A queued report tests OnIsProtectedItem again when it runs, because
    // the host may unbind it before release.
    FProtectedItems = std::make_unique<TProtectedItems>([this](const std::string& item) {
        if (!OnIsProtectedItem)
            return;
        if (FHoldEvents)
            FHeldEvents.push_back([this, item] {
                if (OnIsProtectedItem)
                    OnIsProtectedItem(item);
            });
        else
            OnIsProtectedItem(item);
    });
}

TMagicCleaner::~TMagicCleaner() = default;

// --- Reporting. CollectionMode mutes every text event.

void TMagicCleaner::DoLog(const std::string& msg) {
    // CollectionMode and a missing handler drop the text before it can be queued.
    if (FCollectionMode || !OnLog)
        return;
    // At release this re-enters DoLog with FHoldEvents off, so it reaches OnLog instead of
    // queueing again. CollectionMode and the handler are checked a second time then.
    if (FHoldEvents)
        FHeldEvents.push_back([this, msg] { DoLog(msg); }); // raised with the hold off
    else
        OnLog(msg);
}

bool TMagicCleaner::DoError(const std::string& msg) {
    if (FCollectionMode || !OnError)
        return true;
    if (FHoldEvents)
        FHeldEvents.push_back([this, msg] { DoError(msg); });
    else
        OnError(msg); // the host's answer has no meaning for the engine
    return true;
}

void TMagicCleaner::DoTrace(const std::string& msg) {
    if (FCollectionMode || !OnTrace)
        return;
    if (FHoldEvents)
        FHeldEvents.push_back([this, msg] { DoTrace(msg); });
    else
        OnTrace(msg);
}

// --- Held events.

void TMagicCleaner::Defer(std::function<void()> step) {
    if (FHoldEvents)
        FHeldEvents.push_back(std::move(step));
    else
        step();
}

// The queue is never shortened here; FHeldEventsRaised is its head. Example: five entries, head 2,
// place 4 runs entries 2 and 3 and leaves the head at 4. A place beyond the queue stops at its
// end.
void TMagicCleaner::ReleaseHeldEventsUpTo(std::size_t place) {
    // What a released event reports goes out at once: it stands in its place already.
    const bool holding = FHoldEvents;
    FHoldEvents = false;
    // Restores the caller's hold flag even when an event throws.
    struct Restore {
        bool& flag;
        bool value;
        ~Restore() { flag = value; }
    } restore{FHoldEvents, holding};
    while (FHeldEventsRaised < std::min(place, FHeldEvents.size())) {
        // The head moves before the call, so an event that throws is not run again by a later
        // release.
        const std::function<void()> event = std::move(FHeldEvents[FHeldEventsRaised++]);
        event();
    }
}

void TMagicCleaner::ReleaseEvents() {
    // Clearing the flag first makes the Restore in ReleaseHeldEventsUpTo leave the hold off.
    FHoldEvents = false;
    struct Empty {
        TMagicCleaner& engine;
        ~Empty() {
            engine.FHeldEvents.clear();
            engine.FHeldEventsRaised = 0;
        }
    } empty{*this}; // also when an event handler throws
    ReleaseHeldEventsUpTo(FHeldEvents.size());
}

// --- Switches.

void TMagicCleaner::SetDaysUntilDelete(int32_t value) {
    FDaysUntilDelete = value;
    // The reference moment lies value days before now; for example, 7 gives seven times 24 hours
    // ago.
    FReferenceDay = std::chrono::system_clock::now() - std::chrono::hours(24) * value;
}

const std::string& TMagicCleaner::OwnPath() const {
    return FGlobalVars->OwnPath();
}

void TMagicCleaner::SetOwnPath(const std::string& value) {
    FGlobalVars->SetOwnPath(value);
}

// --- Global path variables.

const TStringList& TMagicCleaner::GlobalVars() const {
    return FGlobalVars->GlobalVars();
}

void TMagicCleaner::BuildGlobalVars() {
    FGlobalVars->BuildGlobalVars();
}

std::string TMagicCleaner::ResolveGlobalVar(const std::string& Identifier) const {
    return FGlobalVars->ResolveGlobalVar(Identifier);
}

bool TMagicCleaner::SetUserDefinedPath(const std::string& inUserPath) {
    return FGlobalVars->SetUserDefinedPath(inUserPath);
}

void TMagicCleaner::AddGlobalVar(const std::string& inGlobalVar) {
    FGlobalVars->AddGlobalVar(inGlobalVar);
}

void TMagicCleaner::SetVarPrompt(TVariablePrompt prompt) {
    FGlobalVars->SetPrompt(std::move(prompt));
}

// --- Protected items.

bool TMagicCleaner::ConvertProtectList(TStringList& list) {
    // TProtectedItems keeps its compiled expressions between calls and recompiles only when the
    // list content changes.
    return FProtectedItems->ConvertProtectList(list);
}

bool TMagicCleaner::IsProtected(const std::string& text, const TStringList& list) {
    return FProtectedItems->IsProtected(text, list);
}
