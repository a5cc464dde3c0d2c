// Times what a change report costs on a machine with many files and registry values:
// - a snapshot and its difference from the one before vs GNU `find -printf` over the drive plus
//   `sqlite3 .dump` of the registry (goal: at most 1.5x);
// - an exact preview of a small plug-in (real run on an overlay, with its change report) beside a
//   simulated run of it (goal: at most 3x the simulated run plus 150 ms), and the same for a
//   plug-in that deletes a thousand files, for information.
// Usage: bench_changes [files] [values]   (default 100000 each). Best of three runs each, ours
// and the reference's taken in turn.
#include "bench/support/Goals.h"
#include "bench/support/RatioReport.h"
#include "engine/UMagicCleaner.h"
#include "platform/machine/Machine.h"
#include "platform/registry/RegValueData.h"
#include "platform/snapshot/SnapshotDifference.h"
#include "testbench/TestRun.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <unistd.h>

using bench_support::BestSeconds;
using bench_support::ReportRatio;

namespace {

namespace fs = std::filesystem;
constexpr int kRuns = 3;

void Fill(platform::Machine& machine, int files, int values) {
    const std::string drive = *machine.hostPath("C:\\Data");
    for (int folder = 0; folder * 1000 < files; ++folder) {
        const std::string dir = drive + "/f" + std::to_string(folder);
        fs::create_directories(dir);
        for (int i = folder * 1000; i < std::min(files, (folder + 1) * 1000); ++i)
            std::ofstream(dir + "/file" + std::to_string(i) + ".tmp") << i;
    }
    auto registry = machine.registry().withFullRights();
    platform::Registry::Batch batch(*registry);
    for (int key = 0; key * 1000 < values; ++key) {
        platform::RegKey handle;
        registry->createKey(platform::HKEY_CURRENT_USER, "Software\\Bench\\K" + std::to_string(key),
                            platform::KEY_ALL_ACCESS, handle);
        for (int i = key * 1000; i < std::min(values, (key + 1) * 1000); ++i)
            handle.setValue("v" + std::to_string(i), platform::REG_SZ,
                            platform::MakeSzData("value " + std::to_string(i)));
    }
    batch.commit();
}

} // namespace

int main(int argc, char** argv) {
    const int files = argc > 1 ? std::atoi(argv[1]) : bench_goals::Scaled(100000);
    const int values = argc > 2 ? std::atoi(argv[2]) : bench_goals::Scaled(100000);
    const fs::path temp =
        fs::temp_directory_path() / ("tralvine-bench-changes-" + std::to_string(getpid()));
    const fs::path folder = temp / "machine";
    platform::Machine::setCurrent(platform::Machine::open(folder));
    platform::Machine& machine = platform::Machine::current();
    machine.files().forceDirectories("C:\\Data");
    Fill(machine, files, values);
    std::printf("machine with %d files and %d registry values\n", files, values);

    const platform::MachineSnapshot earlier = platform::TakeSnapshot(machine);
    // The new files and the folders' access times go to disk now, not on a timed run's clock.
    sync();
    size_t changes = 0;
    const std::string drive = *machine.hostPath("C:\\");
    const std::string command = "find '" + drive +
                                "' -printf '%p %s %T@ %C@ %m\\n' >/dev/null && "
                                "sqlite3 '" +
                                (folder / "registry.db").string() + "' .dump >/dev/null";
    const auto [ours, theirs] = bench_support::BestSecondsInTurn(
        kRuns,
        [&] { changes += platform::Difference(earlier, platform::TakeSnapshot(machine)).size(); },
        [&] {
            if (std::system(command.c_str()) != 0)
                std::fprintf(stderr, "reference command failed\n");
        });
    ReportRatio("snapshot and difference", ours, "find -printf + .dump", theirs,
                bench_goals::kChangeSnapshot);

    // Both through the test run the front ends use: the preview with its change report.
    const auto runOnce = [&](const std::string& plugin, bool preview) {
        TTestRunOptions options;
        options.mode = preview ? TTestRunMode::Preview : TTestRunMode::Simulated;
        options.changes = preview;
        TTestRun run(machine, options);
        const TTestRunResult result = run.run(
            [&](TMagicCleaner& engine, int32_t& code) {
                return engine.ReadActionInfoFromHostFile(code, plugin, "1");
            },
            [](const std::string&) {});
        if (!result.previewOnCopyReason.empty())
            std::printf("the preview runs on a copy: %s\n", result.previewOnCopyReason.c_str());
        changes += result.changes.size();
    };
    const auto comparePreview = [&](const char* what, const std::string& deletes, double goal) {
        const std::string plugin = (temp / "plugin.ini").string();
        std::ofstream(plugin) << "[1]\r\nName=Bench\r\nAction1=file|delete|" << deletes << "|x\r\n";
        const auto [previewTime, simulated] = bench_support::BestSecondsInTurn(
            kRuns, [&] { runOnce(plugin, true); }, [&] { runOnce(plugin, false); });
        ReportRatio(what, previewTime, "3x simulated + 150 ms",
                    bench_goals::kPreviewPerSimulatedRun * simulated +
                        bench_goals::kPreviewAllowanceSeconds,
                    goal);
    };
    // A small plug-in: one line that deletes eleven files. What a preview costs beyond the run
    // itself is the namespace, the overlay and the report.
    comparePreview("preview of a small plug-in", "C:\\Data\\f0\\file99*.tmp", 1.0);
    // The same line over a folder of a thousand files: the run's own work (a secure overwrite,
    // a rename and a removal of every file) outweighs the rest, so the figure is told only.
    comparePreview("preview deleting 1000 files", "C:\\Data\\f0\\*.tmp", 0);

    platform::Machine::setCurrent(nullptr);
    fs::remove_all(temp);
    return changes == 0 ? 1 : 0; // the preview must have found its deletions
}
