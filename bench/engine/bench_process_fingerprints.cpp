// What recognising programs by content costs, on a fresh machine in a temporary folder:
//   1. FileFingerprint of 10,000 files of 1 MB vs the floor of the same reads without hashing
//      (open each file twice, read its first and its last 4,096 bytes; goal 1.5x). The files
//      are sparse: only the two ends that both sides read hold data.
//   2. "proc|kill|HASH|…" run for real over 100 running processes of the machine, beside the
//      floor of listing those processes (printed for information).
// TRALVINE_BENCH_SCALE (e.g. 0.1) shrinks the counts for a quick run. Best of three runs each.
#include "bench/support/Goals.h"
#include "bench/support/RatioReport.h"
#include "common/StringList.h"
#include "engine/UMagicCleaner.h"
#include "platform/machine/Machine.h"
#include "platform/processes/MachineProcesses.h"
#include "platform/processes/ProcessStart.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using bench_support::BestSeconds;
using bench_support::ReportRatio;

namespace {

namespace fs = std::filesystem;
// Each figure is the best of three runs. Both ends read are 4,096 bytes, and each file is 1 << 20
// = 1,048,576 bytes.
constexpr int kRuns = 3;
constexpr std::size_t kPart = 4096;
constexpr off_t kFileSize = 1 << 20;

void WriteSparseFile(const std::string& path, int seed) {
    // The file is truncated to 1 MiB, which leaves a hole, and then 4,096 bytes of the seed value
    // are written at offset 0 and at 1,048,576 − 4,096 = 1,044,480. The char cast keeps only the
    // low byte, so seeds 1 and 257 give files with the same content. A failure is only printed.
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    std::vector<char> part(kPart, static_cast<char>(seed));
    const bool written = fd >= 0 && ftruncate(fd, kFileSize) == 0 &&
                         pwrite(fd, part.data(), kPart, 0) == static_cast<ssize_t>(kPart) &&
                         pwrite(fd, part.data(), kPart, kFileSize - static_cast<off_t>(kPart)) ==
                             static_cast<ssize_t>(kPart);
    if (fd >= 0)
        close(fd);
    if (!written)
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
}

// The reads a fingerprint needs, without resolving Windows paths and without hashing.
std::size_t ReadBothEnds(const std::string& path) {
    // Each file is opened twice, as the header's floor describes. The head is read through the
    // first descriptor.
    char buffer[kPart];
    std::size_t got = 0;
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        got += static_cast<std::size_t>(std::max<ssize_t>(0, pread(fd, buffer, kPart, 0)));
        close(fd);
    }
    fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat facts {};
    if (fd >= 0 && fstat(fd, &facts) == 0) {
        // The tail offset is clamped at 0, so a file shorter than 4,096 bytes is read from its
        // start. A failed pread counts as 0 bytes.
        const off_t tail = std::max<off_t>(0, facts.st_size - static_cast<off_t>(kPart));
        got += static_cast<std::size_t>(std::max<ssize_t>(0, pread(fd, buffer, kPart, tail)));
    }
    if (fd >= 0)
        close(fd);
    // The bytes read are returned so that the floor's reads have a result the caller sums.
    return got;
}

void BenchFingerprints(platform::Machine& machine, TMagicCleaner& engine) {
    const int files = bench_goals::Scaled(10000);
    machine.files().forceDirectories("C:\\Prints");
    // Both path lists name the same files. The engine gets the Windows paths and resolves them
    // itself, while the floor gets the host paths directly.
    const std::string folder = *machine.hostPath("C:\\Prints");
    std::vector<std::string> windowsPaths, hostPaths;
    for (int i = 0; i < files; ++i) {
        const std::string name = "p" + std::to_string(i) + ".bin";
        hostPaths.push_back(folder + "/" + name);
        windowsPaths.push_back("C:\\Prints\\" + name);
        WriteSparseFile(hostPaths.back(), i);
    }
    std::size_t failures = 0, bytes = 0;
    const double ours = BestSeconds(kRuns, [&] {
        std::string error;
        for (const std::string& path : windowsPaths)
            failures += engine.FileFingerprint(path, error).size() != 80;
    });
    const double floor = BestSeconds(kRuns, [&] {
        for (const std::string& path : hostPaths)
            bytes += ReadBothEnds(path);
    });
    if (failures || bytes == 0)
        std::fprintf(stderr, "%zu fingerprints failed\n", failures);
    char what[64];
    std::snprintf(what, sizeof what, "fingerprints of %d files of 1 MB", files);
    ReportRatio(what, ours, "open twice, read ends", floor, bench_goals::kFingerprints);
}

// /bin/sleep is copied into the machine as sleeper.exe and fingerprinted once. Each run starts the
// processes with an argument of 600, times a listing, times the kill by that hash, and then lists
// again to count survivors.
void BenchKillByHash(platform::Machine& machine, TMagicCleaner& engine) {
    const int processes = bench_goals::Scaled(100);
    machine.files().forceDirectories("C:\\Tools");
    const std::string program = *machine.hostPath("C:\\Tools") + "/sleeper.exe";
    fs::copy_file("/bin/sleep", program, fs::copy_options::overwrite_existing);
    std::string error;
    const std::string print = engine.FileFingerprint("C:\\Tools\\sleeper.exe", error);

    // Starting at 1e30 makes the first measured run become the minimum.
    double kill = 1e30, list = 1e30;
    std::size_t listed = 0, left = 0;
    for (int run = 0; run < kRuns; ++run) {
        for (int i = 0; i < processes; ++i)
            platform::CreateMachineProcess(machine, "C:\\Tools\\sleeper.exe 600",
                                           platform::ProcessLifetime::Detached);
        // The listing is timed before the kill, so listed holds the processes just started.
        list = std::min(list, BestSeconds(1, [&] {
                            std::vector<platform::MachineProcess> running;
                            platform::ListMachineProcesses(machine.files().drives(), running);
                            listed = running.size();
                        }));
        TStringList noProtectedItems;
        kill = std::min(kill, BestSeconds(1, [&] {
                            engine.ExecuteAction("proc|kill|HASH|" + print, noProtectedItems);
                        }));
        std::vector<platform::MachineProcess> running;
        platform::ListMachineProcesses(machine.files().drives(), running);
        // Survivors are summed over all runs and should stay at 0. listed reflects only the last
        // run.
        left += running.size();
    }
    if (listed != static_cast<std::size_t>(processes) || left != 0)
        std::fprintf(stderr, "listed %zu of %d processes, %zu left running\n", listed, processes,
                     left);
    char what[64];
    std::snprintf(what, sizeof what, "kill by HASH over %d processes", processes);
    ReportRatio(what, kill, "listing them", list, 0);
}

} // namespace

int main() {
    const fs::path temp =
        fs::temp_directory_path() / ("tralvine-bench-prints-" + std::to_string(getpid()));
    platform::Machine::setCurrent(platform::Machine::open(temp / "machine"));
    platform::Machine& machine = platform::Machine::current();
    {
        // The engine lives in its own scope so that it is destroyed before any remaining processes
        // are ended and the folder is removed.
        TMagicCleaner engine(machine);
        engine.SetReport(false);
        BenchFingerprints(machine, engine);
        BenchKillByHash(machine, engine);
    }
    // This ends any processes the machine still has running, for example ones a failed kill left
    // behind, before the machine is dropped and its folder deleted.
    platform::EndMachineProcesses(machine.files().drives());
    platform::Machine::setCurrent(nullptr);
    fs::remove_all(temp);
    return 0;
}
