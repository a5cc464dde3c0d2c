// The engine's start-up and reading costs: BuildGlobalVars on a Windows 10 machine, and
// ReadActionInfo of a plug-in with 1,000 actions, 100 protected items and 10 variables. Goal:
// each well under 10 ms. The machine lives in a temporary folder that is removed at the end.
#include "engine/UMagicCleaner.h"
#include "platform/machine/Machine.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

namespace {

namespace fs = std::filesystem;

// Owns a fresh temporary folder and a machine opened inside it at folder/"machine"; the destructor
// destroys the machine first and only then removes the folder that holds it.
struct BenchMachine {
    BenchMachine() {
        const char* tmp = std::getenv("TMPDIR");
        // An unset or empty TMPDIR falls back to /tmp. mkdtemp overwrites the six X's in place,
        // which is why it is handed the string's own writable buffer.
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/tralvine-bench-XXXXXX";
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("mkdtemp failed");
        folder = pattern;
        machine = platform::Machine::open(folder / "machine");
    }
    ~BenchMachine() {
        machine.reset();
        std::error_code ec;
        // The error_code overload reports failure through ec instead of throwing, so the removal
        // cannot throw out of the destructor.
        fs::remove_all(folder, ec);
    }
    fs::path folder;
    std::unique_ptr<platform::Machine> machine;
};

// A function-local static is built on the first call and shared by both benchmarks. It is
// destroyed at program exit, and that is when the temporary folder goes.
BenchMachine& Box() {
    static BenchMachine box;
    return box;
}

// 10 variables built on global names and on each other, 1,000 actions, 100 protected items.
fs::path WriteLargePlugin() {
    std::string text =
        "[1]\r\nName=Large plug-in\r\nUID=\r\nID={0E3C9D1A-5B4F-4C6E-9A1B-2D3E4F5A6B7C}\r\n";
    // Var1 rests on a global name and each later variable on the one before it, e.g. i = 3 gives
    // "Var3=%2%\Level3", so resolving Var10 walks a chain nine deep.
    text += "Var1=%LOCALAPPDATA%\\Vendor\r\n";
    for (int i = 2; i <= 10; ++i)
        text += "Var" + std::to_string(i) + "=%" + std::to_string(i - 1) + "%\\Level" +
                std::to_string(i) + "\r\n";
    text += "Indicator1=OSW7+or+OSW10\r\n";
    // Each action uses variable i % 10 + 1, so all ten are used: Action1 uses %2%, Action9 uses
    // %10% and Action10 uses %1%.
    for (int i = 1; i <= 1000; ++i)
        text += "Action" + std::to_string(i) + "=file|delete|%" + std::to_string(i % 10 + 1) +
                "%\\Cache" + std::to_string(i) + "|*.tmp\r\n";
    for (int i = 1; i <= 100; ++i)
        text +=
            "Protect" + std::to_string(i) + "=path|%APPDATA%\\Keep" + std::to_string(i) + "\r\n";
    const fs::path file = Box().folder / "large.sig";
    // Binary mode writes the "\r\n" endings byte for byte.
    std::ofstream(file, std::ios::binary) << text;
    return file;
}

void BM_BuildGlobalVars(benchmark::State& state) {
    // The engine is built outside the loop, so only BuildGlobalVars is timed. Reading Count keeps
    // its result in use.
    TMagicCleaner engine(*Box().machine);
    for (auto _ : state) {
        engine.BuildGlobalVars();
        benchmark::DoNotOptimize(engine.GlobalVars().Count());
    }
}
BENCHMARK(BM_BuildGlobalVars)->Unit(benchmark::kMillisecond);

void BM_ReadActionInfo(benchmark::State& state) {
    const fs::path file = WriteLargePlugin();
    TMagicCleaner engine(*Box().machine);
    for (auto _ : state) {
        int32_t code = 0;
        auto info = engine.ReadActionInfoFromHostFile(code, file, "1");
        // A partial read stops the benchmark with an error instead of timing work that was never
        // done.
        if (!info || info->lActions->Count() != 1000 || info->lProtectionList->Count() != 100) {
            state.SkipWithError("the plug-in was not read completely");
            break;
        }
        benchmark::DoNotOptimize(info.get());
    }
}
BENCHMARK(BM_ReadActionInfo)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
