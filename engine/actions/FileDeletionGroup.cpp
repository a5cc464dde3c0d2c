/*
 * Collects files for one grouped call to the deletion library while the engine's events are held.
 * For each file it records where that file's outcome handler sits among those events. Destroy
 * defers each handler to read results_ by slot, so results_ must be filled before the held events
 * are released. Finish hands the UTF-16 paths to fnTralvineGroup, with BeforeRemoval releasing
 * events up to each file's place, then releases the rest and rethrows a handler's failure. Without
 * grouping, each file goes straight to DestroyFile.
 */
#include "engine/actions/FileDeletionGroup.h"

#include "common/Utf16.h"
#include "engine/UMagicCleaner.h"
#include "engine/actions/FileActionDeletion.h"
#include "engine/hostlib/DeletionResult.h"
#include "engine/hostlib/Tralvine64.h"

#include <exception>

namespace {

constexpr std::size_t kMaxFiles = 256;
// 16 << 20 is 16 MiB.
constexpr uint64_t kMaxBytes = 16u << 20;
constexpr auto kMaxDelay = std::chrono::milliseconds(50);

bool CanGroup(TMagicCleaner& engine) {
    return !engine.ProgressCallBack() && !engine.ErrorCallBack() &&
           platform::Machine::currentOrNull() == &engine.Machine();
}

} // namespace

TFileDeletionGroup::TFileDeletionGroup(TMagicCleaner& engine)
    : engine_(engine), grouped_(CanGroup(engine)) {}

TFileDeletionGroup::~TFileDeletionGroup() {
    if (paths_.empty())
        return;
    // Slots are set before the events go, because the deferred handlers read results_ by slot when
    // released.
    results_.assign(paths_.size(), drNotDeleted);
    paths_.clear();
    places_.clear();
    try {
        engine_.ReleaseEvents();
    } catch (...) {
        // Unwinding already: the reports of this group are lost, its files untouched.
    }
}

void TFileDeletionGroup::Destroy(const std::string& path, const TEntryFacts& facts,
                                 const platform::OpenFileSnapshot* snapshot, uint64_t size,
                                 TOutcomeHandler onOutcome) {
    if (!grouped_) {
        onOutcome(DestroyFile(engine_, path, facts, snapshot));
        return;
    }
    // A file another process holds joins no group; its drFileNotFree outcome is still deferred, so
    // it keeps its place among the events.
    if (HeldByAnotherProcess(engine_, path, facts, snapshot)) {
        engine_.Defer([onOutcome = std::move(onOutcome)] { onOutcome(drFileNotFree); });
        return;
    }
    // The first file of a group starts holding events and resets the byte count and start time.
    if (paths_.empty()) {
        engine_.HoldEvents();
        started_ = std::chrono::steady_clock::now();
        bytes_ = 0;
    }
    const std::size_t slot = paths_.size();
    paths_.push_back(Utf8ToUtf16(path));
    // The place is the held-event count before this file's handler is deferred, so releasing up to
    // it sends every report that precedes this outcome.
    places_.push_back(engine_.HeldEventCount());
    bytes_ += size;
    engine_.Defer([this, slot, onOutcome = std::move(onOutcome)] { onOutcome(results_[slot]); });
    // The limits are checked after adding, so a group can pass 16 MiB by its last file; the 50 ms
    // limit is only checked when a file arrives.
    if (paths_.size() >= kMaxFiles || bytes_ >= kMaxBytes ||
        std::chrono::steady_clock::now() - started_ >= kMaxDelay)
        Finish();
}

// Before a file's name goes, every report up to its outcome: "Lösche" reaches the host while
// the file is still there, as it does when files go one at a time.
struct TFileDeletionGroup::TRemovalContext {
    TFileDeletionGroup& group;
    std::exception_ptr failure; // of an event handler; raised once the library is done
};

void TFileDeletionGroup::BeforeRemoval(void* context, uint32_t index) {
    auto& removal = *static_cast<TRemovalContext*>(context);
    // After one handler has failed, no more events are released from the callback; Finish releases
    // them and then rethrows.
    if (removal.failure)
        return;
    try {
        removal.group.engine_.ReleaseHeldEventsUpTo(removal.group.places_[index]);
    } catch (...) {
        removal.failure = std::current_exception();
    }
}

void TFileDeletionGroup::Finish() {
    if (paths_.empty())
        return;
    std::vector<const char16_t*> names;
    names.reserve(paths_.size());
    for (const std::u16string& path : paths_)
        names.push_back(path.c_str());
    // Every slot holds a code before the call, even one the library leaves unwritten.
    results_.assign(paths_.size(), drNotDeleted);
    const uint32_t owner = DeletionOwner(engine_);
    TRemovalContext context{*this, nullptr};
    fnTralvineGroup(names.data(), static_cast<uint32_t>(names.size()), 1, nullptr, owner, owner,
                    results_.data(), &TFileDeletionGroup::BeforeRemoval, &context);
    // Paths are cleared before ReleaseEvents, so if a handler throws, the destructor finds no open
    // group.
    paths_.clear();
    places_.clear();
    engine_.ReleaseEvents();
    if (context.failure)
        std::rethrow_exception(context.failure);
}
