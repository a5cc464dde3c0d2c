// The Winapp2.ini import over a generated file of several thousand entries of every key kind:
// reading and converting in memory, and the whole import writing one plug-in file per entry.
// Goal: well under a second per thousand entries; the counter "cpu_ms_per_1000" says how far
// under (processor time; the "s" Google Benchmark appends to inverted rates stands for ms here).
// The wall time of the writing import is mostly the flush to disk of every plug-in file.
#include "authoring/winapp2/Winapp2Import.h"

#include <benchmark/benchmark.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

constexpr int kEntries = 4000;

const char* const kVariables[] = {"%LocalAppData%",    "%AppData%",      "%ProgramData%",
                                  "%UserProfile%",     "%ProgramFiles%", "%Documents%",
                                  "%LocalLowAppData%", "%Temp%"};
const char* const kLangSecRefs[] = {"3021", "3022", "3023", "3024", "3025", "3029", "3031"};

// Entries of our own in the source format: detections, DetectOS, warnings, file keys with every
// flag, registry keys and exclusions, and now and then a key that is noted or refused.
std::string GeneratedSource(int entries) {
    std::string text = "; generated for the benchmark\r\n";
    for (int i = 0; i < entries; ++i) {
        const std::string vendor = "Vendor" + std::to_string(i % 97);
        const std::string product = "Product" + std::to_string(i);
        const std::string var = kVariables[i % 8];
        text += "[" + product + " Cache *]\r\n";
        text += "LangSecRef=" + std::string(kLangSecRefs[i % 7]) + "\r\n";
        text += "DetectFile=" + var + "\\" + vendor + "\\" + product + "\r\n";
        text += "Detect=HKCU\\Software\\" + vendor + "\\" + product + "\r\n";
        if (i % 5 == 0)
            text += "DetectOS=6.2|\r\n";
        if (i % 11 == 0)
            text += "Warning=Deletes saved sessions of " + product + ".\r\n";
        text += "FileKey1=" + var + "\\" + vendor + "\\" + product + "\\Cache|*.*|RECURSE\r\n";
        text += "FileKey2=" + var + "\\" + vendor + "\\" + product + "|*.log;*.tmp;Logs\\*.txt\r\n";
        text += "FileKey3=" + var + "\\" + vendor + "\\" + product + "\\Temp|*|REMOVESELF\r\n";
        if (i % 3 == 0)
            text += "FileKey4=" + var + "\\" + vendor + "\\*\\Crash|*.dmp|REMOVESELF\r\n";
        text += "RegKey1=HKCU\\Software\\" + vendor + "\\" + product + "\\MRU\r\n";
        text += "RegKey2=HKCU\\Software\\" + vendor + "\\" + product + "|LastFile\r\n";
        if (i % 7 == 0)
            text += "RegKey3=HKU\\*\\Software\\" + vendor + "\\" + product + "\\Recent\r\n";
        text += "ExcludeKey1=FILE|" + var + "\\" + vendor + "\\" + product + "|settings.ini\r\n";
        text += "ExcludeKey2=PATH|" + var + "\\" + vendor + "\\" + product + "\\Cache\\Keep\r\n";
        if (i % 13 == 0)
            text += "SpecialDetect=DET_" + std::to_string(i) + "\r\n"; // refused
    }
    return text;
}

const std::string& Source() {
    static const std::string source = GeneratedSource(kEntries);
    return source;
}

void ReportPerThousand(benchmark::State& state) {
    state.SetItemsProcessed(state.iterations() * kEntries);
    // Seconds per (kEntries / 10^6) entries: milliseconds per thousand.
    state.counters["cpu_ms_per_1000"] =
        benchmark::Counter(kEntries / 1.0e6, benchmark::Counter::kIsIterationInvariantRate |
                                                 benchmark::Counter::kInvert);
}

void BM_ConvertInMemory(benchmark::State& state) {
    for (auto _ : state) {
        int converted = 0;
        for (const Winapp2Entry& entry : ParseWinapp2(Source()))
            converted += ConvertWinapp2Entry(entry).converted ? 1 : 0;
        benchmark::DoNotOptimize(converted);
    }
    ReportPerThousand(state);
}
BENCHMARK(BM_ConvertInMemory)->Unit(benchmark::kMillisecond);

void BM_ImportWritingFiles(benchmark::State& state) {
    const fs::path folder =
        fs::temp_directory_path() / ("tralvine-bench-winapp2-" + std::to_string(getpid()));
    fs::create_directories(folder);
    std::ofstream(folder / "winapp2.ini", std::ios::binary) << Source();
    Winapp2ImportOptions options;
    options.outFolder = folder / "plugins";
    options.force = true;
    for (auto _ : state) {
        const auto report = ImportWinapp2File(folder / "winapp2.ini", options);
        if (!report || report->converted == 0)
            state.SkipWithError("the import converted nothing");
        benchmark::DoNotOptimize(report);
    }
    ReportPerThousand(state);
    fs::remove_all(folder);
}
BENCHMARK(BM_ImportWritingFiles)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
