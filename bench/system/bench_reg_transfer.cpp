// Exports a key tree of 100,000 values of mixed types (100 keys x 1,000 values: strings,
// dwords, binaries, expandable strings) to a .reg file and imports it into an empty registry,
// and compares each with its reference: writing (reading) the same bytes with a plain buffered
// stream plus the same number of registry-store operations in one batch (reading each value
// for the export, writing each value for the import). Prints the best of several runs of each
// figure and their ratio. Goal: at most 1.5x each.
#include "bench/support/Goals.h"
#include "platform/registry/RegValueData.h"
#include "platform/registry/Registry.h"
#include "system/ExRegistry.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace platform;

constexpr int kKeys = 100;
constexpr int kValuesPerKey = 1000;
constexpr int kRuns = 3;
// Every registry database opened in the benchmark uses this same identity.
const RegistryIdentity kIdentity{"S-1-5-21-1-2-3-1001", false};

// Any failed step ends the process with status 1, so a broken run never prints figures.
void check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "bench_reg_transfer: %s failed\n", what);
        std::exit(1);
    }
}

double seconds(const std::function<void()>& run) {
    const auto start = std::chrono::steady_clock::now();
    run();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

std::string keyPath(int k) {
    return "Software\\Bench\\Key" + std::to_string(k);
}

// Value v of key k is derived from n = k * 1000 + v, so every value in the tree is distinct, and
// its type cycles with v % 4. For k = 2 and v = 5: n = 2005 and 5 % 4 = 1, giving a REG_DWORD
// whose data is 2005 times the constant, wrapped in 32 bits.
RegValue makeValue(int k, int v) {
    const int n = k * kValuesPerKey + v;
    RegValue value;
    value.name = "Value" + std::to_string(v);
    switch (v % 4) {
    case 0:
        value.type = REG_SZ;
        value.data = MakeSzData("C:\\Program Files\\Vendor \"Tool\"\\data\\file" +
                                std::to_string(n) + ".dat");
        break;
    case 1:
        value.type = REG_DWORD;
        value.data = MakeDwordData(static_cast<uint32_t>(n) * 2654435761u);
        break;
    case 2:
        value.type = REG_BINARY;
        // The 48 bytes step by 7 from n, kept to 0..255 by the mask.
        for (int i = 0; i < 48; ++i)
            value.data += static_cast<char>((n + i * 7) & 0xFF);
        break;
    default:
        value.type = REG_EXPAND_SZ;
        value.data = MakeSzData("%ProgramFiles%\\Vendor\\" + std::to_string(n) + "\\cache");
        break;
    }
    return value;
}

// All 100,000 writes go through one Batch that is committed at the end. The import's reference
// times this same function, so both sides of that ratio do the same store work.
void populate(Registry& registry) {
    Registry::Batch batch(registry);
    for (int k = 0; k < kKeys; ++k) {
        RegKey key;
        check(registry.createKey(HKEY_CURRENT_USER, keyPath(k), KEY_ALL_ACCESS, key) == 0,
              "createKey");
        for (int v = 0; v < kValuesPerKey; ++v) {
            const RegValue value = makeValue(k, v);
            check(key.setValue(value.name, value.type, value.data) == 0, "setValue");
        }
    }
    check(batch.commit() == 0, "commit");
}

std::string makeTempFolder() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/bench-regtransfer-XXXXXX";
    check(mkdtemp(pattern.data()) != nullptr, "mkdtemp");
    return pattern;
}

// Reads the whole file into memory. The import's reference checks that the result is not empty.
std::string readBytes(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return std::move(text).str();
}

// Best times in seconds. Starting at 1e9 lets the first std::min take the measured value.
struct Figures {
    double ours = 1e9;
    double reference = 1e9;
};

// Each call builds and fills a fresh registry before timing, so only the export and its reference
// are measured. fileSize is left at the last export's size.
void exportRun(const std::string& folder, Figures& figures, std::size_t& fileSize) {
    Registry registry(folder + "/registry.db", kIdentity);
    populate(registry);
    const std::string file = folder + "/export.reg";
    figures.ours = std::min(figures.ours, seconds([&] {
                                TExRegistry reg(registry, nullptr, KEY_READ);
                                reg.SetRoot(HKEY_CURRENT_USER, "");
                                check(reg.OpenKeyReadOnly("\\Software\\Bench"), "open");
                                reg.ExportKey(file, false, false);
                            }));
    // Read back outside the timed part, so the reference pays only for writing these bytes.
    const std::string bytes = readBytes(file);
    fileSize = bytes.size();
    // The reference writes the same bytes with a plain stream, then reads each value once with
    // enumValue inside a Batch.
    figures.reference = std::min(
        figures.reference, seconds([&] {
            {
                // Scoped so the stream is flushed and closed inside the timing, before the reads
                // start.
                std::ofstream out(folder + "/plain.reg", std::ios::binary | std::ios::trunc);
                out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
                check(static_cast<bool>(out), "write");
            }
            Registry::Batch batch(registry);
            RegValue value;
            for (int k = 0; k < kKeys; ++k) {
                RegKey key;
                check(registry.openKey(HKEY_CURRENT_USER, keyPath(k), KEY_READ, key) == 0,
                      "openKey");
                for (uint32_t v = 0; v < kValuesPerKey; ++v)
                    check(key.enumValue(v, value) == 0, "enumValue");
            }
        }));
}

// Imports into a new database, then checks outside the timing that the last value of the last key
// arrived. The reference reads the .reg bytes and writes the same values into another new database
// with populate.
void importRun(const std::string& folder, const std::string& regFile, Figures& figures) {
    {
        Registry registry(folder + "/import.db", kIdentity);
        figures.ours =
            std::min(figures.ours, seconds([&] { TExRegistry(registry).ImportRegFile(regFile); }));
        RegKey key;
        RegValue value;
        check(registry.openKey(HKEY_CURRENT_USER, keyPath(kKeys - 1), KEY_READ, key) == 0 &&
                  key.enumValue(kValuesPerKey - 1, value) == 0,
              "imported values");
    }
    Registry registry(folder + "/plain.db", kIdentity);
    figures.reference = std::min(figures.reference, seconds([&] {
                                     const std::string bytes = readBytes(regFile);
                                     check(!bytes.empty(), "read");
                                     populate(registry);
                                 }));
}

void print(const char* what, const Figures& figures) {
    const double ratio = figures.ours / figures.reference;
    std::printf("%-8s ours %8.3f s   reference %8.3f s   ratio %5.2fx (goal <= %.1fx) %s\n", what,
                figures.ours, figures.reference, ratio, bench_goals::kRegTransfer,
                bench_goals::Verdict(ratio <= bench_goals::kRegTransfer));
}

} // namespace

int main() {
    Figures exportFigures, importFigures;
    std::size_t fileSize = 0;
    // Each run gets a fresh folder, removed at its end, so nothing carries over between runs. The
    // import reads the file exported in the same run.
    for (int run = 0; run < kRuns; ++run) {
        const std::string folder = makeTempFolder();
        exportRun(folder, exportFigures, fileSize);
        importRun(folder, folder + "/export.reg", importFigures);
        std::filesystem::remove_all(folder);
    }
    // Every run exports the same tree, so the last run's file size stands for all of them.
    std::printf("%d values, .reg file of %.1f MB\n", kKeys * kValuesPerKey, fileSize / 1e6);
    print("export", exportFigures);
    print("import", importFigures);
    return 0;
}
