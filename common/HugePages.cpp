/*
 * Rounds a block inward to whole 2 MiB pages and advises huge pages only for those; blocks under 8
 * MiB are skipped.
 */
#include "common/HugePages.h"

#include <cstdint>
#include <sys/mman.h>

void AdviseHugePages(void* begin, std::size_t size) {
    constexpr std::uintptr_t HugePage = 2 * 1024 * 1024;
    if (size < 4 * HugePage)
        return;
    const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(begin);
    // Rounds up: start 0x201000 gives 0x400000.
    const std::uintptr_t first = (start + HugePage - 1) & ~(HugePage - 1);
    const std::uintptr_t last = (start + size) & ~(HugePage - 1);
    if (last > first)
        madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}
