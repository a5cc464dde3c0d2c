/*
 * Holds the steps a file deletion goes through: the age filter and handing one file to the host's
 * deletion library. Callers run PassesAgeTest first. DestroyFile then asks HeldByAnotherProcess
 * and either answers drFileNotFree or passes the path to HandToDeletionLibrary.
 */
#include "engine/actions/FileActionDeletion.h"

#include "common/FileTime.h"
#include "common/Utf16.h"
#include "engine/UMagicCleaner.h"
#include "engine/actions/FileActionIsFileFree.h"
#include "engine/hostlib/DeletionResult.h"
#include "engine/hostlib/Tralvine64.h"

#include <chrono>
#include <ctime>

bool PassesAgeTest(TMagicCleaner& engine, const std::string& path) {
    if (engine.DaysUntilDelete() == 0)
        return true;
    platform::FileTimes times;
    const std::time_t lastAccess = engine.Machine().files().getFileTimes(path, times)
                                       ? UnixTimeFromFileTime(times.lastAccess)
                                       : std::time(nullptr) + 24 * 60 * 60;
    const std::time_t reference = std::chrono::system_clock::to_time_t(engine.ReferenceDay());
    // Only calendar days are compared, not hours. A file last accessed late on the day before the
    // reference day passes, and one accessed early on the reference day itself fails.
    return LocalCalendarDay(lastAccess) < LocalCalendarDay(reference);
}

int32_t DestroyFile(TMagicCleaner& engine, const std::string& path, const TEntryFacts& facts,
                    const platform::OpenFileSnapshot* snapshot) {
    if (HeldByAnotherProcess(engine, path, facts, snapshot))
        return drFileNotFree;
    return HandToDeletionLibrary(engine, path);
}

bool HeldByAnotherProcess(TMagicCleaner& engine, const std::string& path, const TEntryFacts& facts,
                          const platform::OpenFileSnapshot* snapshot) {
    return !facts.isLink && !IsFileFree(engine.Machine(), path, snapshot);
}

int32_t HandToDeletionLibrary(TMagicCleaner& engine, const std::string& path) {
    if (platform::Machine::currentOrNull() != &engine.Machine())
        return drBadArgument;
    const std::u16string wide = Utf8ToUtf16(path);
    const uint32_t owner = DeletionOwner(engine);
    // The path goes to the library as UTF-16, with the engine's progress and error callbacks; the
    // owner value fills both of the last two arguments.
    return fnTralvine(wide.c_str(), 1, nullptr, nullptr, -1, 0, 205, engine.ProgressCallBack(),
                      engine.ErrorCallBack(), owner, owner);
}

uint32_t DeletionOwner(const TMagicCleaner& engine) {
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&engine));
}
