// Growth at ten times the size: each figure at a size and at ten times that size, with the goal
// that the larger take at most 11x the smaller's time.
//   - a simulated file|delete|...|++ and a collection run (CollectionMode) over a tree of empty
//     files, with 20 protected items; each run in a child process of its own, which also reports
//     its peak memory (goal at the larger size: below 300 MB). Beside them, the growth of
//     `find DIR -type f -printf '%s\n'` over the same two trees: the kernel's share of the walk
//     (dentry and inode lookups) does not grow linearly either, and ours is read against it;
//   - loading a generated plug-in file of 20 MB and of 200 MB as the engine reads plug-ins, each
//     load in a fresh process, as a program reads a file once.
// Both sizes get the same number of runs, taken in turn (small, large, small, large, ...), so that
// the shared machine's changing load falls on both alike; each figure is the best run. Beside the
// wall-clock ratio (the goal) stands the ratio of the processor time spent, which waiting for a
// busy processor does not inflate.
// Usage: bench_growth [--quick]. The trees hold 100,000 and 1,000,000 files (about a minute, in
// ./scripts/bench); with --quick a tenth of that, for a look while working on the walk.
#include "bench/support/Goals.h"
#include "bench/support/PluginFileText.h"
#include "bench/support/RatioReport.h"
#include "engine/UMagicCleaner.h"
#include "platform/machine/Machine.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using bench_support::ReportRatio;

namespace {

namespace fs = std::filesystem;

constexpr int kFilesPerFolder = 100;
constexpr int kFoldersPerGroup = 100;
using bench_goals::kGrowthPeakBytes;
using bench_goals::kGrowthTenfold;

// `files` empty files in folders of 100, grouped by 100 folders, below `root`.
void MakeTree(const fs::path& root, int files) {
    std::string folder;
    for (int i = 0; i < files; ++i) {
        if (i % kFilesPerFolder == 0) {
            const int number = i / kFilesPerFolder;
            folder = (root / ("d" + std::to_string(number / kFoldersPerGroup)) /
                      ("f" + std::to_string(number)))
                         .string();
            fs::create_directories(folder);
        }
        const std::string file = folder + "/file" + std::to_string(i % kFilesPerFolder) + ".dat";
        const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        if (fd < 0) {
            std::perror(file.c_str());
            std::exit(1);
        }
        close(fd);
    }
}

// One run's wall-clock and processor time, and the peak memory of the process that ran it.
struct RunFigures {
    double seconds = 1e30;
    double cpuSeconds = 1e30;
    double peakBytes = 0;

    // The best times of both and the largest peak.
    void keepBest(const RunFigures& run) {
        seconds = std::min(seconds, run.seconds);
        cpuSeconds = std::min(cpuSeconds, run.cpuSeconds);
        peakBytes = std::max(peakBytes, run.peakBytes);
    }
};

double ProcessCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

double Seconds(const rusage& usage) {
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
}

// Wall-clock and processor time of `work`.
RunFigures Timed(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    const double cpuStart = ProcessCpuSeconds();
    work();
    RunFigures figures;
    figures.cpuSeconds = ProcessCpuSeconds() - cpuStart;
    figures.seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return figures;
}

// Runs `work` in a child process of its own (a fresh heap, as a program that does it once):
// the times `work` answers and the child's peak memory.
RunFigures RunInChild(const std::function<RunFigures()>& work) {
    int channel[2];
    if (pipe(channel) != 0)
        std::exit(1);
    const pid_t child = fork();
    if (child == 0) {
        close(channel[0]);
        RunFigures figures = work();
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        figures.peakBytes = double(usage.ru_maxrss) * 1024;
        const bool written = write(channel[1], &figures, sizeof figures) == sizeof figures;
        _exit(written ? 0 : 1);
    }
    close(channel[1]);
    RunFigures figures;
    const bool read = ::read(channel[0], &figures, sizeof figures) == sizeof figures;
    close(channel[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (!read || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "the run in the child process failed\n");
        std::exit(1);
    }
    return figures;
}

// `find DIR -type f -printf '%s\n'` with its output discarded: its wall-clock time from start to
// end and the processor time it spent.
RunFigures RunFind(const fs::path& folder) {
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
        const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (null < 0 || dup2(null, STDOUT_FILENO) < 0)
            _exit(127);
        execlp("find", "find", folder.c_str(), "-type", "f", "-printf", "%s\n",
               static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    RunFigures figures;
    figures.seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    figures.cpuSeconds = Seconds(usage);
    figures.peakBytes = double(usage.ru_maxrss) * 1024;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "find failed on %s\n", folder.c_str());
        std::exit(1);
    }
    return figures;
}

// The action on the machine with 20 protected items, simulated or as a collection run.
RunFigures RunAction(const fs::path& machineFolder, const std::string& action, bool collection) {
    platform::Machine::setCurrent(
        platform::Machine::open(machineFolder, platform::MachineOptions{"win10", true, "User"}));
    TMagicCleaner engine(platform::Machine::current());
    engine.SetReport(true);
    engine.SetCollectionMode(collection);
    TStringList items;
    for (int i = 0; i < 20; ++i)
        items.Add(i % 2 ? "file|C:\\Many\\d" + std::to_string(i) + "\\f" +
                              std::to_string(i * kFoldersPerGroup) + "\\file3.dat"
                        : "path|C:\\Many\\d" + std::to_string(i) + "\\f" +
                              std::to_string(i * kFoldersPerGroup + 1));
    engine.ConvertProtectList(items);
    return Timed([&] { engine.ExecuteAction(action, items); });
}

// The ratio line of the larger size against the smaller (with the goal when there is one), and
// beneath it the processor-time ratio and, with `withPeak`, both sizes' peak memory.
void ReportGrowth(const std::string& what, const std::string& size, const std::string& small,
                  const RunFigures& smallRun, const RunFigures& largeRun, double goal,
                  bool withPeak) {
    const std::string ours = what + ", " + size;
    ReportRatio(ours.c_str(), largeRun.seconds, small.c_str(), smallRun.seconds, goal);
    std::printf("%-44s cpu  %8.1f ms  %-22s %8.1f ms  ratio %5.2fx  (processor time)\n", "",
                largeRun.cpuSeconds * 1e3, small.c_str(), smallRun.cpuSeconds * 1e3,
                largeRun.cpuSeconds / smallRun.cpuSeconds);
    if (withPeak)
        std::printf("%-44s peak %6.1f MB at %s, %6.1f MB at %s  (goal < %.0f MB) %s\n", "",
                    largeRun.peakBytes / 1048576, size.c_str(), smallRun.peakBytes / 1048576,
                    small.c_str(), kGrowthPeakBytes / 1048576,
                    bench_goals::Verdict(largeRun.peakBytes < kGrowthPeakBytes));
}

// The reference tool's own growth over the same trees, for reading ours against.
void ReportToolGrowth(const std::string& size, const std::string& small, const RunFigures& smallRun,
                      const RunFigures& largeRun) {
    const std::string what = "find -printf '%s\\n', " + size;
    std::printf("%-44s find %8.1f ms  %-22s %8.1f ms  ratio %5.2fx  (the kernel's growth)\n",
                what.c_str(), largeRun.seconds * 1e3, small.c_str(), smallRun.seconds * 1e3,
                largeRun.seconds / smallRun.seconds);
    std::printf("%-44s cpu  %8.1f ms  %-22s %8.1f ms  ratio %5.2fx  (processor time)\n", "",
                largeRun.cpuSeconds * 1e3, small.c_str(), smallRun.cpuSeconds * 1e3,
                largeRun.cpuSeconds / smallRun.cpuSeconds);
}

void TreeGrowth(const fs::path& scratch, int small, int runs) {
    const int counts[2] = {small, small * 10};
    fs::path machines[2];
    for (int i = 0; i < 2; ++i) {
        machines[i] = scratch / ("machine" + std::to_string(i));
        { // made once by the parent, so that every child opens an existing machine
            platform::Machine::open(machines[i], platform::MachineOptions{"win10", true, "User"});
        }
        MakeTree(machines[i] / "drive_c" / "Many", counts[i]);
    }
    // One untimed walk over each tree, so that every timed run finds the same warm caches and
    // no run pays for the folders' first access-time updates; then those updates and the
    // set-up's dirty pages go to disk, not on the runs' clock.
    for (const fs::path& machine : machines)
        RunFind(machine / "drive_c" / "Many");
    sync();

    const std::string action = "file|delete|C:\\Many\\*.*|++";
    RunFigures simulated[2], collected[2], found[2];
    for (int run = 0; run < runs; ++run) {
        for (int i = 0; i < 2; ++i) {
            // Untimed: whatever the kernel let go of this tree since its last turn (the machine
            // reclaims memory left idle for a while) is back before each timed run.
            RunFind(machines[i] / "drive_c" / "Many");
            simulated[i].keepBest(
                RunInChild([&] { return RunAction(machines[i], action, false); }));
            collected[i].keepBest(RunInChild([&] { return RunAction(machines[i], action, true); }));
            found[i].keepBest(RunFind(machines[i] / "drive_c" / "Many"));
        }
    }
    for (const fs::path& machine : machines)
        fs::remove_all(machine);

    const std::string large = std::to_string(counts[1]) + " files";
    const std::string smaller = std::to_string(counts[0]) + " files";
    ReportGrowth("simulated delete", large, smaller, simulated[0], simulated[1], kGrowthTenfold,
                 true);
    ReportGrowth("collection run", large, smaller, collected[0], collected[1], kGrowthTenfold,
                 true);
    ReportToolGrowth(large, smaller, found[0], found[1]);
}

void PluginFileGrowth(const fs::path& scratch, int runs) {
    const int sections[2] = {bench_goals::Scaled(2000), bench_goals::Scaled(20000)};
    fs::path files[2];
    double sizes[2] = {0, 0};
    for (int i = 0; i < 2; ++i) {
        files[i] = scratch / ("plugins" + std::to_string(i) + ".ini");
        const std::string text = bench_support::GeneratePluginText(sections[i]);
        std::ofstream(files[i], std::ios::binary).write(text.data(), std::streamsize(text.size()));
        sizes[i] = double(text.size());
    }
    sync();
    RunFigures loads[2];
    for (int run = 0; run < runs; ++run)
        for (int i = 0; i < 2; ++i)
            loads[i].keepBest(RunInChild([&] {
                return Timed([&] {
                    if (bench_support::LoadPluginAsTheEngineDoes(files[i].string()) != sections[i])
                        std::abort();
                });
            }));
    for (const fs::path& file : files)
        fs::remove(file);
    char large[32], small[32];
    std::snprintf(large, sizeof large, "%.0f MB", sizes[1] / 1e6);
    std::snprintf(small, sizeof small, "the same, %.0f MB", sizes[0] / 1e6);
    ReportGrowth("plug-in file read", large, small, loads[0], loads[1], kGrowthTenfold, false);
}

} // namespace

int main(int argc, char** argv) {
    const bool full =
        !(argc > 1 && std::strcmp(argv[1], "--quick") == 0) && bench_goals::Scale() >= 1.0;
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/tralvine-bench-growth-XXXXXX";
    if (!mkdtemp(pattern.data()))
        return 1;
    const fs::path scratch = pattern;
    // Best of several runs: a run that a busy moment of the machine slows counts for nothing.
    TreeGrowth(scratch, full ? 100000 : 10000, full ? 3 : 7);
    PluginFileGrowth(scratch, 5);
    fs::remove_all(scratch);
    return 0;
}
