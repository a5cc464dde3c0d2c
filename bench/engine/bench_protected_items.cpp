// IsProtected over 100,000 lower-cased paths with 50 converted protected items, against
// `LC_ALL=C grep -c -E` (byte mode, its fast form) given the same expressions joined by "|" over
// the same paths in a file. Goal: our matching time at most 1x grep's. Prints both times (best
// of several runs, ours and grep's taken in turns so that a busy moment of the machine weighs
// on both alike), the match counts and the ratio. The files live in a temporary folder that is
// removed at the end.
#include "bench/support/Goals.h"
#include "bench/support/RatioReport.h"
#include "common/StringList.h"
#include "engine/ProtectedItems.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Number of generated paths; each one is tested once per run by IsProtected and written as one
// line of the file grep reads.
constexpr int kPaths = 100000;
// Both sides run this many times and only the fastest run of each is kept, so one slow run does
// not decide the ratio.
constexpr int kRuns = 9;

// Ten vendor folder names, some with a space; ProtectedItemLines indexes them 0..9 and Paths picks
// from them, so the items and the paths use the same names.
const char* const kVendors[] = {"mozilla",        "google", "microsoft",      "adobe",
                                "opera software", "vendor", "apple computer", "sun",
                                "macromedia",     "skype"};
const char* const kFolders[] = {"cache",  "profiles", "data",    "temp",    "logs",
                                "backup", "settings", "history", "cookies", "sessions"};
const char* const kExtensions[] = {"txt", "dat", "log",  "tmp",    "db",
                                   "ini", "xml", "json", "sqlite", "bak"};

// 50 protected items as plug-ins write them (after variable substitution).
TStringList ProtectedItemLines() {
    TStringList lines;
    const std::string roaming = "c:\\users\\user\\appdata\\roaming\\";
    const std::string local = "c:\\users\\user\\appdata\\local\\";
    // Each of the ten vendors adds five lines, giving the 50 that main checks for after
    // conversion; the index i ties the names to its vendor, e.g. i = 3 (adobe) gives keep3,
    // prefs3.ini, bookmarks3 and license3.
    for (int i = 0; i < 10; ++i) {
        const std::string vendor = kVendors[i];
        lines.Add("path|" + roaming + vendor + "\\keep" + std::to_string(i));
        lines.Add("file|" + local + vendor + "\\settings\\prefs" + std::to_string(i) + ".ini");
        // Here the text after a second '|' is a ';'-separated list of file masks rather than part
        // of the folder.
        lines.Add("file|" + roaming + vendor + "|bookmarks" + std::to_string(i) + ".*;*.key");
        lines.Add("path|" + local + vendor + "\\profiles|*.sqlite;favicons" + std::to_string(i) +
                  ".db");
        lines.Add("reg|hkcu\\software\\" + vendor + "\\license" + std::to_string(i));
    }
    return lines;
}

std::vector<std::string> Paths() {
    // A fixed seed makes every run of the program test the same paths, so counts and times stay
    // comparable from one run to the next.
    std::mt19937 random(42);
    // Returns one element of a built-in array; sizeof over the array reference gives its length,
    // so only real arrays may be passed, not pointers.
    auto pick = [&](auto& array) { return array[random() % (sizeof(array) / sizeof(array[0]))]; };
    std::vector<std::string> paths;
    paths.reserve(kPaths);
    const char* const roots[] = {"c:\\users\\user\\appdata\\roaming\\",
                                 "c:\\users\\user\\appdata\\local\\", "c:\\program files\\",
                                 "c:\\windows\\temp\\", "hkcu\\software\\"};
    for (int i = 0; i < kPaths; ++i) {
        // Besides the two profile roots, the roots include a program folder, a temp folder and a
        // registry-style path, so most paths match none of the items.
        std::string path = pick(roots);
        path += pick(kVendors);
        path += '\\';
        // One to three folder levels, each a folder name followed by a number from 0 to 11, e.g.
        // cache7\.
        const int depth = 1 + int(random() % 3);
        for (int d = 0; d < depth; ++d) {
            path += pick(kFolders);
            path += std::to_string(random() % 12);
            path += '\\';
        }
        path += "file" + std::to_string(random() % 1000) + "." + pick(kExtensions);
        // One path in twenty lies below a protected folder.
        if (random() % 20 == 0) {
            const int vendor = int(random() % 10);
            path = "c:\\users\\user\\appdata\\roaming\\" + std::string(kVendors[vendor]) +
                   "\\keep" + std::to_string(vendor) + "\\" + path.substr(path.rfind('\\') + 1);
        }
        paths.push_back(std::move(path));
    }
    return paths;
}

// Owns a fresh folder made under TMPDIR, or /tmp when it is unset or empty; the destructor deletes
// it with its contents and ignores errors, so it is removed on every return from main once built.
struct TempFolder {
    TempFolder() {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/tralvine-bench-XXXXXX";
        // mkdtemp rewrites the XXXXXX in place, so the pattern must be a writable buffer, here the
        // string's data().
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("mkdtemp failed");
        path = pattern;
    }
    ~TempFolder() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
    fs::path path;
};

double Seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

} // namespace

int main() {
    TStringList expressions = ProtectedItemLines();
    // The count check ensures both matchers work from the same 50 converted expressions.
    if (!ConvertProtectList(expressions) || expressions.Count() != 50) {
        std::fprintf(stderr, "conversion failed\n");
        return 1;
    }
    const std::vector<std::string> paths = Paths();

    // Ours: the list is compiled on the first call and kept for the run.
    TProtectedItems matcher;
    const auto compileStart = Clock::now();
    // The answer is discarded; this call only pays the compile cost, so the timed runs below
    // measure matching alone.
    matcher.IsProtected(paths.front(), expressions);
    const double compileTime = Seconds(Clock::now() - compileStart);
    TempFolder temp;
    const fs::path pathFile = temp.path / "paths.txt";
    const fs::path patternFile = temp.path / "pattern.txt";
    {
        std::ofstream out(pathFile, std::ios::binary);
        for (const std::string& path : paths)
            out << path << '\n';
        std::string joined;
        // Joins the expressions with '|' into one extended regular expression, e.g. a|b|c, so a
        // line counts for grep when any expression matches it.
        for (const TStringList::Item& e : expressions)
            joined += (joined.empty() ? "" : "|") + e.text;
        std::ofstream(patternFile, std::ios::binary) << joined << '\n';
    }
    // -c makes grep print only the number of matching lines, which is what gets compared with our
    // count.
    const std::string command =
        "LC_ALL=C grep -c -E -f '" + patternFile.string() + "' '" + pathFile.string() + "'";

    // The best times start high so the first run always replaces them; the counts start different
    // so the check at the end fails if grep never reported.
    double ours = 1e9;
    double grep = 1e9;
    long ourCount = 0;
    long grepCount = -1;
    for (int run = 0; run < kRuns; ++run) {
        long count = 0;
        const auto start = Clock::now();
        for (const std::string& path : paths)
            count += matcher.IsProtected(path, expressions) ? 1 : 0;
        ours = std::min(ours, Seconds(Clock::now() - start));
        ourCount = count;

        const auto grepStart = Clock::now();
        // Each grep time includes starting the shell and grep, not only the matching.
        FILE* pipe = popen(command.c_str(), "r");
        if (!pipe) {
            std::fprintf(stderr, "cannot run grep\n");
            return 1;
        }
        char buffer[64] = {};
        const bool read = std::fgets(buffer, sizeof buffer, pipe) != nullptr;
        const int status = pclose(pipe);
        grep = std::min(grep, Seconds(Clock::now() - grepStart));
        // grep exits with 1 when no line matches, which is still a valid count of 0; only other
        // failing statuses or no output stop the benchmark.
        if (!read || (status != 0 && WEXITSTATUS(status) != 1)) {
            std::fprintf(stderr, "grep failed\n");
            return 1;
        }
        grepCount = std::atol(buffer);
    }

    std::printf("IsProtected: %d paths, %d expressions (compiled once in %.3f ms)\n", kPaths,
                expressions.Count(), compileTime * 1e3);
    std::printf("  %ld protected, grep: %ld matching lines\n", ourCount, grepCount);
    bench_support::ReportRatio("IsProtected, 100,000 paths x 50 expressions", ours,
                               "LC_ALL=C grep -c -E", grep, bench_goals::kProtectedItems);
    // Differing counts fail the benchmark even when the time goal is met, so a fast matcher that
    // gives other answers cannot pass.
    return ourCount == grepCount ? 0 : 1;
}
