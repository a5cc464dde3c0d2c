#include "engine/hostlib/ConcurrentSync.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <exception>
#include <thread>
#include <unistd.h>

namespace {

// Enough waits in flight for the journal to commit them together; the threads only sleep.
constexpr std::size_t kMaxSyncThreads = 32;

} // namespace

std::vector<int> SyncDataConcurrently(const std::vector<int>& fds) {
    std::vector<int> errors(fds.size(), 0);
    std::atomic<std::size_t> next{0};
    auto work = [&] {
        for (std::size_t i; (i = next.fetch_add(1)) < fds.size();)
            errors[i] = fdatasync(fds[i]) == 0 ? 0 : errno;
    };
    std::vector<std::thread> helpers;
    const std::size_t wanted = std::min(kMaxSyncThreads, fds.size());
    try {
        helpers.reserve(wanted);
        for (std::size_t i = 1; i < wanted; ++i)
            helpers.emplace_back(work);
    } catch (const std::exception&) {
        // Fewer helpers: the same answers, only slower.
    }
    work();
    for (std::thread& helper : helpers)
        helper.join();
    return errors;
}
