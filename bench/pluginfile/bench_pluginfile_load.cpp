// Loads a generated 20 MB plug-in file (2,000 sections x 50 keys) with TEncBigIniFile, switches
// as the script engine sets them, and parses the same file with libinih. Prints both times (best
// of several runs, file in the page cache), their ratio, and each loader's peak memory relative
// to the file size (measured in a forked child). Goals: at most 1.5x inih's time, under 3x the
// file size.
#include "bench/support/Goals.h"
#include "bench/support/PluginFileText.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <ini.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int kSections = 2000;
constexpr int kKeys = bench_support::kPluginKeysPerSection;

double seconds(const std::function<void()>& run) {
    const auto start = std::chrono::steady_clock::now();
    run();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void loadOurs(const std::string& path) {
    if (bench_support::LoadPluginAsTheEngineDoes(path) != kSections)
        std::abort();
}

void parseInih(const std::string& path) {
    long values = 0;
    const int error = ini_parse(
        path.c_str(),
        [](void* user, const char*, const char*, const char*) {
            ++*static_cast<long*>(user);
            return 1;
        },
        &values);
    if (error != 0 || values != long(kSections) * kKeys)
        std::abort();
}

// Peak resident memory a run adds, in bytes, measured in a child process.
long peakBytes(const std::function<void()>& run) {
    const pid_t child = fork();
    if (child == 0) {
        rusage before{};
        getrusage(RUSAGE_SELF, &before);
        run();
        rusage after{};
        getrusage(RUSAGE_SELF, &after);
        const long delta = after.ru_maxrss - before.ru_maxrss; // KiB
        _exit(static_cast<int>(std::min(delta / 1024, 255L))); // MiB, fits an exit status
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? long(WEXITSTATUS(status)) * 1024 * 1024 : -1;
}

} // namespace

int main() {
    const char* tmp = std::getenv("TMPDIR");
    std::string folder = std::string(tmp && *tmp ? tmp : "/tmp") + "/bench-pluginfile-XXXXXX";
    if (mkdtemp(folder.data()) == nullptr)
        return 1;
    const std::string path = folder + "/plugins.ini";
    {
        const std::string content = bench_support::GeneratePluginText(kSections);
        std::ofstream(path, std::ios::binary)
            .write(content.data(), std::streamsize(content.size()));
    }
    struct stat st {};
    stat(path.c_str(), &st);
    const double fileSize = double(st.st_size);

    const long oursPeak = peakBytes([&] { loadOurs(path); });
    const long inihPeak = peakBytes([&] { parseInih(path); });
    double ours = 1e9;
    double inih = 1e9;
    for (int run = 0; run < 5; ++run) {
        inih = std::min(inih, seconds([&] { parseInih(path); }));
        ours = std::min(ours, seconds([&] { loadOurs(path); }));
    }
    unlink(path.c_str());
    rmdir(folder.c_str());

    std::printf("file: %.1f MB, %d sections x %d keys\n", fileSize / 1e6, kSections, kKeys);
    std::printf("TEncBigIniFile load: %8.1f ms   peak +%.0f MiB = %.2fx file size\n", ours * 1e3,
                oursPeak / 1048576.0, oursPeak / fileSize);
    std::printf("libinih parse:       %8.1f ms   peak +%.0f MiB = %.2fx file size\n", inih * 1e3,
                inihPeak / 1048576.0, inihPeak / fileSize);
    std::printf("ratio ours/inih: %.2f (goal <= %.1f): %s\n", ours / inih, bench_goals::kPluginLoad,
                bench_goals::Verdict(ours / inih <= bench_goals::kPluginLoad));
    std::printf("peak memory: %.2fx file size (goal < %.0f): %s\n", oursPeak / fileSize,
                bench_goals::kPluginLoadPeakPerByte,
                bench_goals::Verdict(oursPeak / fileSize < bench_goals::kPluginLoadPeakPerByte));
    return 0;
}
