// Times the file facility against the host's own tools on one tree of 100,000 files:
// - a recursive find-first/next walk (names and the folder bit) vs GNU `find DIR -type f`;
// - the same walk reading every detail of each file (size, the three times, attributes) vs
//   `find DIR -type f -printf '%s %A@ %T@ %C@ %m\n'`, which reads the status of every file too;
// - resolving 100,000 existing paths written in the wrong letter case vs in their exact case;
// - resolving in exact case vs a plain lstat of the host path.
// Usage: bench_files [files]   (default 100000). Each figure is the best of five runs, ours and
// the reference tool's taken in turn.
#include "bench/support/Goals.h"
#include "bench/support/RatioReport.h"
#include "platform/files/FileSystem.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <ftw.h>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace platform;

using bench_support::BestSeconds;
using bench_support::ReportRatio;

namespace {

constexpr int Runs = 5;

std::string Upper(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    return text;
}

int RemoveEntry(const char* path, const struct stat*, int, struct FTW*) {
    return ::remove(path);
}

// Depth-first, as the engine's recursive file search walks. With details, every file's size,
// times and attributes are read as a listing that shows them does.
long WalkFolder(FileSystem& fs, const std::string& folder, bool withDetails) {
    long files = 0;
    auto search = fs.findFirst(folder + "\\*");
    if (!search)
        return 0;
    do {
        const std::string& name = search->name();
        if (name == "." || name == "..")
            continue;
        if (search->isDirectory()) {
            files += WalkFolder(fs, folder + "\\" + name, withDetails);
            continue;
        }
        ++files;
        if (withDetails) {
            const uint64_t details = search->size() + search->creationTime() +
                                     search->lastAccessTime() + search->lastWriteTime();
            if (search->attributes() == INVALID_FILE_ATTRIBUTES || details == 0)
                return -1;
        }
    } while (search->next());
    return files;
}

} // namespace

int main(int argc, char** argv) {
    const int fileCount = argc > 1 ? std::atoi(argv[1]) : bench_goals::Scaled(100000);
    const char* tmp = std::getenv("TMPDIR");
    std::string root = std::string(tmp && *tmp ? tmp : "/tmp") + "/tralvine-bench-files-XXXXXX";
    if (!mkdtemp(root.data()))
        return 1;
    const std::string drive = root + "/drive_c";
    mkdir(drive.c_str(), 0755);

    // 100 folders of 10 subfolders of 100 files each (for the default count).
    std::vector<std::string> exactPaths, wrongCasePaths, hostPaths;
    const int perFolder = 100, subfolders = 10;
    for (int i = 0; i < fileCount; ++i) {
        const int leaf = i / perFolder;
        char top[32], sub[32], file[32];
        std::snprintf(top, sizeof top, "Folder%03d", leaf / subfolders);
        std::snprintf(sub, sizeof sub, "Sub%02d", leaf % subfolders);
        std::snprintf(file, sizeof file, "Data%06d.Txt", i);
        const std::string relative = std::string(top) + "/" + sub;
        if (i % perFolder == 0) {
            mkdir((drive + "/" + top).c_str(), 0755);
            mkdir((drive + "/" + relative).c_str(), 0755);
        }
        const std::string host = drive + "/" + relative + "/" + file;
        close(open(host.c_str(), O_WRONLY | O_CREAT, 0644));
        const std::string windows = std::string("C:\\") + top + "\\" + sub + "\\" + file;
        exactPaths.push_back(windows);
        wrongCasePaths.push_back(Upper(windows));
        hostPaths.push_back(host);
    }
    // Folder times must lie clearly in the past for the name listings to be kept.
    sleep(1);

    DriveMap drives;
    drives.map('C', drive);
    FileSystem fs(drives, FileToken{true, "Bench"}, nullptr);
    std::printf("tree: %d files in %s\n", fileCount, drive.c_str());

    long walked = 0;
    const std::string command = "find '" + drive + "' -type f > /dev/null";
    const auto [ours, find] = bench_support::BestSecondsInTurn(
        Runs, [&] { walked = WalkFolder(fs, "C:", false); },
        [&] {
            if (std::system(command.c_str()) != 0)
                std::perror("find");
        });
    if (walked != fileCount)
        std::printf("walk found %ld files, expected %d\n", walked, fileCount);
    ReportRatio("find-first/next walk (names, folder bit)", ours, "find -type f", find,
                bench_goals::kFindWalk);
    long detailed = 0;
    const std::string printf =
        "find '" + drive + "' -type f -printf '%s %A@ %T@ %C@ %m\\n' > /dev/null";
    const auto [withDetails, findPrintf] = bench_support::BestSecondsInTurn(
        Runs, [&] { detailed = WalkFolder(fs, "C:", true); },
        [&] {
            if (std::system(printf.c_str()) != 0)
                std::perror("find");
        });
    if (detailed != fileCount)
        std::printf("detailed walk found %ld files, expected %d\n", detailed, fileCount);
    ReportRatio("the walk reading size, times, attributes", withDetails, "find -printf (stat)",
                findPrintf, bench_goals::kWalkWithDetails);

    long missing = 0;
    auto resolveAll = [&](const std::vector<std::string>& paths) {
        missing = 0;
        for (const auto& path : paths)
            if (!fs.resolve(path, Access::Read))
                ++missing;
    };
    const double exact = BestSeconds(Runs, [&] { resolveAll(exactPaths); });
    const long missingExact = missing;
    const double wrong = BestSeconds(Runs, [&] { resolveAll(wrongCasePaths); });
    const long missingWrong = missing;
    struct stat st;
    const double plain = BestSeconds(Runs, [&] {
        for (const auto& path : hostPaths)
            lstat(path.c_str(), &st);
    });
    if (missingExact || missingWrong)
        std::printf("unresolved: %ld exact, %ld wrong case\n", missingExact, missingWrong);
    ReportRatio("resolve, wrong letter case", wrong, "resolve, exact case", exact,
                bench_goals::kResolveWrongCase);
    ReportRatio("resolve, exact case", exact, "lstat of host path", plain,
                bench_goals::kResolveExactCase);

    nftw(root.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
    return 0;
}
