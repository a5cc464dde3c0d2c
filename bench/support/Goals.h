#pragma once
// Every goal the benchmarks measure against, in one place, and the verdict word that
// `./scripts/bench --check` looks for: a figure that misses its goal prints "MISSED".
//
// TRALVINE_BENCH_SCALE (0.1 with `./scripts/bench --quick`) shrinks the sizes of every benchmark
// that builds its own input.
#include <cstdlib>

namespace bench_goals {

// Ratios: our time over the reference tool's time on the same input (at most).
inline constexpr double kRegistryBatch = 1.2;       // registry batch vs sqlite3 of the same
inline constexpr double kFindWalk = 1.5;            // find-first/next walk vs find -type f
inline constexpr double kWalkWithDetails = 1.5;     // the walk reading details vs find -printf
inline constexpr double kResolveWrongCase = 3.0;    // resolve in the wrong case vs exact case
inline constexpr double kResolveExactCase = 2.0;    // resolve in exact case vs lstat
inline constexpr double kGrowthTenfold = 11.0;      // a run at ten times the size vs the size
inline constexpr double kFingerprints = 1.5;        // process fingerprints vs reading the ends
inline constexpr double kOverwriteLargeFiles = 1.1; // overwrite-and-delete vs shred -n1 -u
inline constexpr double kOverwriteTree = 1.5;       // a tree, overwrite-and-delete vs shred
inline constexpr double kDeleteTreeFloor = 3.0;     // the same tree vs rm -rf
inline constexpr double kCollectSizes = 1.1;        // collecting sizes vs find -printf '%s'
inline constexpr double kProtectedItems = 1.0;      // IsProtected vs grep -E over the paths
inline constexpr double kLintOverLoading = 2.0;     // linting vs loading the same plug-in
inline constexpr double kChangeSnapshot = 1.5;      // snapshot and difference vs find + .dump
// A preview of a small plug-in with its change report: at most this many simulated runs of the
// same plug-in plus a fixed allowance (seconds).
inline constexpr double kPreviewPerSimulatedRun = 3.0;
inline constexpr double kPreviewAllowanceSeconds = 0.150;
inline constexpr double kRegTransfer = 1.5;         // reg export/import vs the reference
inline constexpr double kPluginLoad = 1.5;          // reading a plug-in file vs inih
inline constexpr double kHiveExport = 2.0;          // hive export vs hivexml of its hives
inline constexpr double kMachineImport = 2.0;       // import vs cp -r of its files + hivexml

// Memory and time limits.
inline constexpr double kGrowthPeakBytes = 300.0 * 1024 * 1024; // peak at the larger size
inline constexpr double kPluginLoadPeakPerByte = 3.0;           // peak memory per file byte
inline constexpr double kLiveLintMs = 16.0;                     // one frame
inline constexpr double kConfinedStartExtraMs = 30.0;           // a confined start over a plain one
inline constexpr double kImportPeakBytes = 500.0 * 1024 * 1024; // peak of an installation's import

inline const char* Verdict(bool met) {
    return met ? "ok" : "MISSED";
}

// 1, or what TRALVINE_BENCH_SCALE says (a positive number).
inline double Scale() {
    const char* text = std::getenv("TRALVINE_BENCH_SCALE");
    const double scale = text ? std::atof(text) : 1.0;
    return scale > 0 ? scale : 1.0;
}
// `count` scaled, at least 1.
inline int Scaled(int count) {
    const int scaled = static_cast<int>(count * Scale());
    return scaled > 0 ? scaled : 1;
}

} // namespace bench_goals
