// File and folder sizes of QZBaseUtils.
#include "system/QZBaseUtils.h"

#include <chrono>
#include <ctime>

using platform::FILETIME;
using platform::Machine;

uint32_t ClusterSize(Machine& machine, char driveLetter) {
    platform::DiskSpace space;
    if (!machine.files().getDiskFreeSpace(std::string(1, driveLetter) + ":\\", space))
        return 0;
    return space.sectorsPerCluster * space.bytesPerSector;
}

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
    if (roundToClusters && size > 0) {
        const uint64_t cluster = ClusterSize(machine, fileName.front());
        if (cluster > 0)
            size = (size + cluster - 1) / cluster * cluster;
    }
    return size;
}

namespace {

// 100 ns intervals between 1601-01-01 and 1970-01-01.
constexpr int64_t kUnixEpochAsFileTime = 116444736000000000LL;

std::time_t TimeFromFileTime(FILETIME t) {
    return static_cast<std::time_t>((static_cast<int64_t>(t) - kUnixEpochAsFileTime) / 10000000);
}

// The local calendar date as one comparable number.
int LocalDate(std::time_t t) {
    std::tm local{};
    localtime_r(&t, &local);
    return (local.tm_year + 1900) * 10000 + (local.tm_mon + 1) * 100 + local.tm_mday;
}

void AddFolderSizes(Machine& machine, const std::string& folder, uint64_t& total, int days,
                    std::time_t now, int cutoffDate) {
    const std::string base = folder + (!folder.empty() && folder.back() == '\\' ? "" : "\\");
    auto search = machine.files().findFirst(base + "*");
    if (!search)
        return;
    do {
        const std::string& name = search->name();
        if (search->isDirectory()) {
            if (name != "." && name != "..")
                AddFolderSizes(machine, base + name, total, days, now, cutoffDate);
            continue;
        }
        if (days == 0) {
            total += search->size();
            continue;
        }
        platform::FileTimes times;
        // A file that cannot be read counts as accessed tomorrow: never old enough.
        const std::time_t lastAccess = machine.files().getFileTimes(base + name, times)
                                           ? TimeFromFileTime(times.lastAccess)
                                           : now + 24 * 60 * 60;
        if (cutoffDate > LocalDate(lastAccess))
            total += search->size();
    } while (search->next());
}

} // namespace

uint64_t FolderSizeByAge(Machine& machine, std::string_view folder, uint64_t& total, int days) {
    const std::time_t now = std::time(nullptr);
    const std::time_t cutoff = now - static_cast<std::time_t>(days) * 24 * 60 * 60;
    AddFolderSizes(machine, std::string(folder), total, days, now, LocalDate(cutoff));
    return total;
}
