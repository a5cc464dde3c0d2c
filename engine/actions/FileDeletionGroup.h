#pragma once
// The real file deletion in groups. Each file waits for the disk after its overwrite (its data
// must be there before its name goes); one file at a time, those waits are most of a deletion's
// cost. A group hands its files to the deletion library together (fnTralvineGroup), which
// overlaps the waits and keeps every file's guarantee.
//
// The reports stay file by file and in their order: while a group is open the engine's events
// are held, and each file's outcome handler is queued where the one-at-a-time deletion would
// have run it. While the library removes the names, it calls back before each one, and the
// reports up to that file's outcome go out: a host hears "Lösche" while the file is still
// there (overwritten in place) and the outcome once it is gone, as with one file at a time. A
// group is handed over at 256 files, at 16 MiB, 50 ms after its first file, and when the
// action finishes, so reports come at most that late.
//
// A host that passes the library callbacks hears from it file by file, as before: with a
// progress or an error callback set, or with an engine on another machine than the library's
// (which answers 100 for every file), each file goes alone through DestroyFile.
#include "engine/actions/FileActionEntryFacts.h"
#include "platform/files/OpenFileSnapshot.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class TMagicCleaner;

class TFileDeletionGroup {
public:
    using TOutcomeHandler = std::function<void(int32_t code)>;

    explicit TFileDeletionGroup(TMagicCleaner& engine);
    // Files still waiting were not touched: they get 240 (not deleted) and the held reports go.
    ~TFileDeletionGroup();
    TFileDeletionGroup(const TFileDeletionGroup&) = delete;
    TFileDeletionGroup& operator=(const TFileDeletionGroup&) = delete;

    // Destroys the file as DestroyFile would (the IsFileFree test now, the deletion with its
    // group); `onOutcome` receives the result code in the place of this call among the events.
    void Destroy(const std::string& path, const TEntryFacts& facts,
                 const platform::OpenFileSnapshot* snapshot, uint64_t size,
                 TOutcomeHandler onOutcome);
    // Hands the open group to the library and raises the held events. Call at the end.
    void Finish();

private:
    struct TRemovalContext;
    static void BeforeRemoval(void* context, uint32_t index);

    TMagicCleaner& engine_;
    const bool grouped_;
    std::vector<std::u16string> paths_;
    std::vector<std::size_t> places_; // of each file's outcome among the held events
    std::vector<int32_t> results_;
    uint64_t bytes_ = 0;
    std::chrono::steady_clock::time_point started_;
};
