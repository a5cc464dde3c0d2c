// Growth at ten times the size: each figure at a size and at ten times that size, with the goal
// that the larger take at most 11x the smaller's time.
//   - a simulated file|delete|...|++ and a collection run (CollectionMode) over a tree of empty
//     files, with 20 protected items; each run in a child process of its own, which also reports
//     its peak memory (goal at the larger size: below 300 MB);
//   - loading a generated plug-in file of 20 MB and of 200 MB as the engine reads plug-ins, each
//     load in a fresh process, as a program reads a file once.
// Usage: bench_growth [--full]. Without --full the trees hold 10,000 and 100,000 files (quick, in
// ./scripts/bench); with --full 100,000 and 1,000,000 (several minutes: ./scripts/bench-growth).
#include "bench/support/PluginFileText.h"
#include "bench/support/RatioReport.h"
#include "engine/UMagicCleaner.h"
#include "platform/machine/Machine.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using bench_support::BestSeconds;
using bench_support::ReportRatio;

namespace {

namespace fs = std::filesystem;

constexpr int kFilesPerFolder = 100;
constexpr int kFoldersPerGroup = 100;
constexpr double kPeakGoalBytes = 300.0 * 1024 * 1024;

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

struct RunFigures {
    double seconds = 0;
    double peakBytes = 0;
};

// Runs `work` in a child process of its own (a fresh heap, as a program that does it once):
// the time `work` answers and the child's peak memory.
RunFigures RunInChild(const std::function<double()>& work) {
    int channel[2];
    if (pipe(channel) != 0)
        std::exit(1);
    const pid_t child = fork();
    if (child == 0) {
        close(channel[0]);
        RunFigures figures;
        figures.seconds = work();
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

// The action on the machine with 20 protected items, simulated or as a collection run.
double RunAction(const fs::path& machineFolder, const std::string& action, bool collection) {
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
    return BestSeconds(1, [&] { engine.ExecuteAction(action, items); });
}

// The best of `runs` runs in children; the peak is the largest seen.
RunFigures BestRun(int runs, const std::function<double()>& work) {
    RunFigures best{1e30, 0};
    for (int run = 0; run < runs; ++run) {
        const RunFigures figures = RunInChild(work);
        best.seconds = std::min(best.seconds, figures.seconds);
        best.peakBytes = std::max(best.peakBytes, figures.peakBytes);
    }
    return best;
}

void ReportGrowth(const std::string& what, int small, int large, const RunFigures& smallRun,
                  const RunFigures& largeRun) {
    const std::string ours = what + ", " + std::to_string(large) + " files";
    const std::string reference = std::to_string(small) + " files";
    ReportRatio(ours.c_str(), largeRun.seconds, reference.c_str(), smallRun.seconds, 11.0);
    std::printf("%-44s peak %6.1f MB at %d files, %6.1f MB at %d files  (goal < 300 MB) %s\n", "",
                largeRun.peakBytes / 1048576, large, smallRun.peakBytes / 1048576, small,
                largeRun.peakBytes < kPeakGoalBytes ? "ok" : "MISSED");
}

void PluginFileGrowth(const fs::path& scratch) {
    double times[2] = {0, 0};
    double sizes[2] = {0, 0};
    const int sections[2] = {2000, 20000};
    for (int i = 0; i < 2; ++i) {
        const fs::path file = scratch / ("plugins" + std::to_string(i) + ".ini");
        {
            const std::string text = bench_support::GeneratePluginText(sections[i]);
            std::ofstream(file, std::ios::binary).write(text.data(), std::streamsize(text.size()));
            sizes[i] = double(text.size());
        }
        times[i] =
            BestRun(3, [&] {
                return BestSeconds(1, [&] {
                    if (bench_support::LoadPluginAsTheEngineDoes(file.string()) != sections[i])
                        std::abort();
                });
            }).seconds;
        fs::remove(file);
    }
    char ours[64], reference[64];
    std::snprintf(ours, sizeof ours, "plug-in file read, %.0f MB", sizes[1] / 1e6);
    std::snprintf(reference, sizeof reference, "the same, %.0f MB", sizes[0] / 1e6);
    ReportRatio(ours, times[1], reference, times[0], 11.0);
}

} // namespace

int main(int argc, char** argv) {
    const bool full = argc > 1 && std::strcmp(argv[1], "--full") == 0;
    const int small = full ? 100000 : 10000;
    const int large = small * 10;
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/tralvine-bench-growth-XXXXXX";
    if (!mkdtemp(pattern.data()))
        return 1;
    const fs::path scratch = pattern;

    RunFigures simulated[2], collected[2];
    const int counts[2] = {small, large};
    for (int i = 0; i < 2; ++i) {
        const fs::path machine = scratch / ("machine" + std::to_string(i));
        { // made once by the parent, so that every child opens an existing machine
            platform::Machine::open(machine, platform::MachineOptions{"win10", true, "User"});
        }
        MakeTree(machine / "drive_c" / "Many", counts[i]);
        sync(); // the set-up's dirty pages must not be flushed on the runs' clock
        const std::string action = "file|delete|C:\\Many\\*.*|++";
        const int runs = i == 0 ? 3 : (full ? 1 : 2);
        simulated[i] = BestRun(runs, [&] { return RunAction(machine, action, false); });
        collected[i] = BestRun(runs, [&] { return RunAction(machine, action, true); });
        fs::remove_all(machine);
    }
    ReportGrowth("simulated delete", small, large, simulated[0], simulated[1]);
    ReportGrowth("collection run", small, large, collected[0], collected[1]);
    PluginFileGrowth(scratch);
    if (!full)
        std::printf("(the 1,000,000-file figures: ./scripts/bench-growth, several minutes)\n");
    fs::remove_all(scratch);
    return 0;
}
