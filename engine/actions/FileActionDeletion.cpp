#include "engine/actions/FileActionDeletion.h"

#include "common/Utf16.h"
#include "engine/UMagicCleaner.h"
#include "engine/actions/FileActionIsFileFree.h"
#include "engine/hostlib/DeletionResult.h"
#include "engine/hostlib/Tralvine64.h"

#include <chrono>
#include <ctime>

namespace {

// 100 ns intervals between 1601-01-01 and 1970-01-01.
constexpr int64_t kUnixEpochAsFileTime = 116444736000000000LL;

int LocalCalendarDay(std::time_t t) {
    std::tm local{};
    localtime_r(&t, &local);
    return (local.tm_year + 1900) * 10000 + (local.tm_mon + 1) * 100 + local.tm_mday;
}

} // namespace

bool PassesAgeTest(TMagicCleaner& engine, const std::string& path) {
    if (engine.DaysUntilDelete() == 0)
        return true;
    platform::FileTimes times;
    const std::time_t lastAccess =
        engine.Machine().files().getFileTimes(path, times)
            ? static_cast<std::time_t>(
                  (static_cast<int64_t>(times.lastAccess) - kUnixEpochAsFileTime) / 10000000)
            : std::time(nullptr) + 24 * 60 * 60;
    const std::time_t reference = std::chrono::system_clock::to_time_t(engine.ReferenceDay());
    return LocalCalendarDay(lastAccess) < LocalCalendarDay(reference);
}

int32_t DestroyFile(TMagicCleaner& engine, const std::string& path, const TEntryFacts& facts,
                    const platform::OpenFileSnapshot* snapshot) {
    if (!facts.isLink && !IsFileFree(engine.Machine(), path, snapshot))
        return drFileNotFree;
    return HandToDeletionLibrary(engine, path);
}

int32_t HandToDeletionLibrary(TMagicCleaner& engine, const std::string& path) {
    if (platform::Machine::currentOrNull() != &engine.Machine())
        return drBadArgument;
    const std::u16string wide = Utf8ToUtf16(path);
    // The low 32 bits of the engine's address stand for the owner component the host passes.
    const auto owner = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&engine));
    return fnTralvine(wide.c_str(), 1, nullptr, nullptr, -1, 0, 205, engine.ProgressCallBack(),
                      engine.ErrorCallBack(), owner, owner);
}
