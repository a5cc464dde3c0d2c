// File and folder sizes of QZBaseUtils.
#include "common/FileTime.h"
#include "system/QZBaseUtils.h"

#include <chrono>
#include <ctime>

using platform::Machine;

// The cluster size is the product of the two values, for example 8 sectors × 512 bytes = 4096. A
// failed query gives 0.
uint32_t ClusterSize(Machine& machine, char driveLetter) {
    platform::DiskSpace space;
    if (!machine.files().getDiskFreeSpace(std::string(1, driveLetter) + ":\\", space))
        return 0;
    return space.sectorsPerCluster * space.bytesPerSector;
}

// The size comes from a directory search on the full path. The cluster size is taken from the
// drive named by the first character of fileName as passed.
uint64_t FileSizeOnDisk(Machine& machine, std::string_view fileName, bool roundToClusters) {
    if (fileName.empty())
        return 0;
    const auto full = machine.files().fullPath(fileName);
    if (!full)
        return 0;
    auto search = machine.files().findFirst(full->text());
    if (!search)
        return 0;
    uint64_t size = search->size();
    // Rounds up to whole clusters: 5000 bytes with 4096-byte clusters gives (5000 + 4095) / 4096 ×
    // 4096 = 8192. A size of 0, or an unknown cluster size, is left unchanged.
    if (roundToClusters && size > 0) {
        const uint64_t cluster = ClusterSize(machine, fileName.front());
        if (cluster > 0)
            size = (size + cluster - 1) / cluster * cluster;
    }
    return size;
}

namespace {

void AddFolderSizes(Machine& machine, const std::string& folder, uint64_t& total, int days,
                    std::time_t now, int cutoffDate) {
    ForEachFile(machine, folder, true, [&](const std::string& path, platform::FindSearch& entry) {
        if (days == 0) {
            total += entry.size();
            return;
        }
        platform::FileTimes times;
        // A file that cannot be read counts as accessed tomorrow: never old enough.
        const std::time_t lastAccess = machine.files().getFileTimes(path, times)
                                           ? UnixTimeFromFileTime(times.lastAccess)
                                           : now + 24 * 60 * 60;
        // The comparison is between calendar days, not times. With days = 1 the cutoff is
        // yesterday, so a file last read yesterday is not counted but one read two days ago is.
        if (cutoffDate > LocalCalendarDay(lastAccess))
            total += entry.size();
    });
}

} // namespace

// total is added to and never reset, so callers can sum several folders into one variable.
uint64_t FolderSizeByAge(Machine& machine, std::string_view folder, uint64_t& total, int days) {
    const std::time_t now = std::time(nullptr);
    const std::time_t cutoff = now - static_cast<std::time_t>(days) * 24 * 60 * 60;
    AddFolderSizes(machine, std::string(folder), total, days, now, LocalCalendarDay(cutoff));
    return total;
}
