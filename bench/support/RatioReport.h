#pragma once
// Timing and the printed line of the benchmarks that measure us against a reference tool: our
// time, the reference's time and their ratio, with the goal when there is one.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>

namespace bench_support {

// The best of `runs` runs of `work`, in seconds.
inline double BestSeconds(int runs, const std::function<void()>& work) {
    double best = 1e30;
    for (int run = 0; run < runs; ++run) {
        const auto start = std::chrono::steady_clock::now();
        work();
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        best = std::min(best, took.count());
    }
    return best;
}

// The best of `runs` runs of each of two pieces of work, taken in turn (ours, theirs, ours, ...)
// so that a slower spell of the shared machine weighs on both alike.
struct BestPair {
    double first = 1e30;
    double second = 1e30;
};
inline BestPair BestSecondsInTurn(int runs, const std::function<void()>& first,
                                  const std::function<void()>& second) {
    BestPair best;
    for (int run = 0; run < runs; ++run) {
        best.first = std::min(best.first, BestSeconds(1, first));
        best.second = std::min(best.second, BestSeconds(1, second));
    }
    return best;
}

// A goal of 0 prints the figure for information only.
inline void ReportRatio(const char* what, double ours, const char* reference, double theirs,
                        double goal) {
    const double ratio = ours / theirs;
    std::printf("%-44s ours %8.1f ms  %-22s %8.1f ms  ratio %5.2fx", what, ours * 1e3, reference,
                theirs * 1e3, ratio);
    if (goal > 0)
        std::printf("  (goal <= %.1fx) %s", goal, ratio <= goal ? "ok" : "MISSED");
    std::printf("\n");
}

} // namespace bench_support
