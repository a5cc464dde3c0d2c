// Secure deletion against the system's tools, on a fresh machine in a temporary folder:
//   1. overwrite-and-delete of 50 files of 20 MB through fnTralvine vs `shred -n1 -u` (goal 1.1x)
//   2. file|delete|...|++ of 20,000 small files in 2,000 folders, run for real, vs `shred -n1 -u`
//      on the same files (goal 1.5x), and vs `rm -rf` of the tree, the floor (goal 3x: every
//      byte is still overwritten and on disk before its name goes)
//   3. a simulated file|delete|...|++ (enumeration, 20 protected items, size accounting) over
//      100,000 files vs `find DIR -type f -printf '%s\n'` (goal 1.1x)
// TRALVINE_BENCH_SCALE (e.g. 0.1) shrinks every count for a quick run; TRALVINE_BENCH_CASES
// (e.g. "3" or "1,2") runs only the numbered cases. Prints one table.
#include "bench/support/Goals.h"
#include "common/Utf16.h"
#include "engine/UMagicCleaner.h"
#include "engine/hostlib/Tralvine64.h"
#include "platform/machine/Machine.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Whether case `number` is wanted (all of them without TRALVINE_BENCH_CASES).
bool Wanted(char number) {
    const char* cases = std::getenv("TRALVINE_BENCH_CASES");
    return !cases || std::strchr(cases, number) != nullptr;
}

template <class F> double Seconds(F&& work) {
    sync(); // dirty pages of the set-up must not be flushed on our clock
    const auto start = Clock::now();
    work();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void Shell(const std::string& command) {
    if (std::system(command.c_str()) != 0)
        std::fprintf(stderr, "command failed: %s\n", command.c_str());
}

std::string Quoted(const fs::path& path) {
    return "'" + path.string() + "'";
}

void WriteRandomFile(const fs::path& path, std::size_t size, std::mt19937_64& random) {
    std::vector<uint64_t> data((size + 7) / 8);
    for (uint64_t& word : data)
        word = random();
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(size));
}

// `folders` folders of `perFolder` files of a few KB each below `root`.
void MakeTree(const fs::path& root, int folders, int perFolder, std::size_t size,
              std::mt19937_64& random) {
    for (int f = 0; f < folders; ++f) {
        char group[32], name[32]; // (snprintf: GCC 12 warns falsely on "d" + to_string here)
        std::snprintf(group, sizeof group, "d%d", f / 50);
        std::snprintf(name, sizeof name, "f%d", f);
        const fs::path folder = root / group / name;
        fs::create_directories(folder);
        for (int i = 0; i < perFolder; ++i)
            WriteRandomFile(folder / ("file" + std::to_string(i) + ".dat"), size, random);
    }
}

void Row(const char* what, double ours, const char* tool, double theirs, double goal) {
    const double ratio = ours / theirs;
    std::printf("%-44s %9.3f s   %-22s %9.3f s   %6.2fx   <= %.1fx %s\n", what, ours, tool, theirs,
                ratio, goal, bench_goals::Verdict(ratio <= goal));
}

} // namespace

int main() {
    std::setvbuf(stdout, nullptr, _IOLBF, 0); // each row as soon as it is measured
    char pattern[] = "/tmp/tralvine-bench-deletion-XXXXXX";
    if (!mkdtemp(pattern))
        return 1;
    const fs::path scratch = pattern;
    platform::Machine::setCurrent(platform::Machine::open(
        scratch / "machine", platform::MachineOptions{"win10", true, "User"}));
    platform::Machine& machine = platform::Machine::current();
    const fs::path drive = *machine.files().resolve("C:\\", platform::Access::Read);
    std::mt19937_64 random(7);
    std::printf("%-44s %11s   %-22s %11s   %7s   %s\n", "case", "ours", "reference", "time",
                "ratio", "goal");

    // 1. Large files through the library alone.
    if (Wanted('1')) {
        const int count = bench_goals::Scaled(50);
        const std::size_t size = 20u << 20;
        const fs::path big = drive / "Big";
        fs::create_directories(big);
        auto make = [&] {
            for (int i = 0; i < count; ++i)
                WriteRandomFile(big / ("big" + std::to_string(i) + ".bin"), size, random);
        };
        make();
        const double ours = Seconds([&] {
            for (int i = 0; i < count; ++i) {
                const std::u16string path =
                    Utf8ToUtf16("C:\\Big\\big" + std::to_string(i) + ".bin");
                if (fnTralvine(path.c_str(), 1, nullptr, nullptr, -1, 0, 205, nullptr, nullptr, 0,
                               0) != 0)
                    std::fprintf(stderr, "deletion failed\n");
            }
        });
        make();
        const double shred = Seconds([&] { Shell("shred -n1 -u " + Quoted(big) + "/big*.bin"); });
        Row((std::to_string(count) + " files of 20 MB, overwrite and delete").c_str(), ours,
            "shred -n1 -u", shred, bench_goals::kOverwriteLargeFiles);
    }

    // 2. Many small files through the file executor, for real.
    if (Wanted('2')) {
        const int folders = bench_goals::Scaled(2000);
        const fs::path small = drive / "Small";
        TMagicCleaner engine(machine);
        TStringList none;
        MakeTree(small, folders, 10, 2048, random);
        const double ours =
            Seconds([&] { engine.ExecuteAction("file|delete|C:\\Small\\*.*|++", none); });
        fs::remove_all(small);
        MakeTree(small, folders, 10, 2048, random);
        const double shred =
            Seconds([&] { Shell("find " + Quoted(small) + " -type f -exec shred -n1 -u {} +"); });
        fs::remove_all(small);
        MakeTree(small, folders, 10, 2048, random);
        const double rm = Seconds([&] { Shell("rm -rf " + Quoted(small)); });
        const std::string what = "file|delete ++, " + std::to_string(folders * 10) + " files";
        Row(what.c_str(), ours, "shred -n1 -u", shred, bench_goals::kOverwriteTree);
        Row(what.c_str(), ours, "rm -rf (floor)", rm, bench_goals::kDeleteTreeFloor);
    }

    // 3. A simulated delete over many files.
    if (Wanted('3')) {
        const int folders = bench_goals::Scaled(10000);
        const fs::path many = drive / "Many";
        MakeTree(many, folders, 10, 16, random);
        TMagicCleaner engine(machine);
        engine.SetReport(true);
        TStringList items;
        for (int i = 0; i < 20; ++i)
            items.Add(i % 2 ? "file|C:\\Many\\d" + std::to_string(i) + "\\f" +
                                  std::to_string(i * 50) + "\\file3.dat"
                            : "path|C:\\Many\\d" + std::to_string(i) + "\\f" +
                                  std::to_string(i * 50 + 1));
        engine.ConvertProtectList(items);
        const std::string find = "find " + Quoted(many) + " -type f -printf '%s\\n' > /dev/null";
        Shell(find); // both sides start with the same warm cache
        double ours = 1e9, theirs = 1e9;
        for (int run = 0; run < 3; ++run) {
            ours = std::min(ours, Seconds([&] {
                                engine.ExecuteAction("file|delete|C:\\Many\\*.*|++", items);
                            }));
            theirs = std::min(theirs, Seconds([&] { Shell(find); }));
        }
        const std::string what = "simulated delete, " + std::to_string(folders * 10) + " files";
        Row(what.c_str(), ours, "find -printf '%s'", theirs, bench_goals::kCollectSizes);
    }

    platform::Machine::setCurrent(nullptr);
    fs::remove_all(scratch);
    return 0;
}
