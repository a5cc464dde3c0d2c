// Times a machine's registry written as hive files and a Windows installation imported as a
// machine, against the tools that read the same data plainly:
// - hive export of a machine with 500,000 registry values vs `hivexml` of the hives it writes
//   (goal: at most 2x);
// - import of an offline installation of 200,000 files and the same values (its hives written by
//   the export) vs `cp -r --reflink=auto` of the installation plus `hivexml` of its hives (goal: at
//   most 2x), and the import's peak memory (goal: under 500 MB).
// Usage: bench_machine_hives [files] [values]. The import runs in a process of its own (this
// program started again) so that its peak memory is its own.
#include "bench/support/Goals.h"
#include "bench/support/RatioReport.h"
#include "platform/import/HiveExport.h"
#include "platform/import/MachineImport.h"
#include "platform/machine/Machine.h"
#include "platform/registry/RegValueData.h"
#include "platform/registry/RegistryDump.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using bench_support::ReportRatio;

namespace {

namespace fs = std::filesystem;
constexpr int kExportRuns = 3;
constexpr int kImportRuns = 2;
constexpr int kValuesPerKey = 5;
constexpr int kFilesPerFolder = 100;
constexpr const char* kImportChild = "--import-child";

std::string Dword(uint32_t value) {
    return std::string{char(value & 0xFF), char((value >> 8) & 0xFF), char((value >> 16) & 0xFF),
                       char(value >> 24)};
}

// `values` values in keys of 5, below vendors of 1000 keys each in each hive's Bench key, shared
// out as an installation's are: most in SOFTWARE, then the user's, SYSTEM and DEFAULT.
void FillRegistry(platform::Machine& machine, int values) {
    const std::string sid = machine.config().userSid;
    struct Share {
        uint32_t root;
        std::string key;
        double part;
    };
    const std::vector<Share> shares = {
        {platform::HKEY_LOCAL_MACHINE, "SOFTWARE\\Bench", 0.5},
        {platform::HKEY_USERS, sid + "\\Software\\Bench", 0.3},
        {platform::HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Services\\Bench", 0.15},
        {platform::HKEY_USERS, ".DEFAULT\\Software\\Bench", 0.05},
    };
    auto registry = machine.registry().withFullRights();
    platform::Registry::Batch batch(*registry);
    int written = 0;
    for (size_t s = 0; s < shares.size(); ++s) {
        const int count =
            s + 1 == shares.size() ? values - written : static_cast<int>(values * shares[s].part);
        for (int key = 0; key * kValuesPerKey < count; ++key) {
            platform::RegKey handle;
            registry->createKey(shares[s].root,
                                shares[s].key + "\\Vendor" + std::to_string(key / 1000) +
                                    "\\Product" + std::to_string(key),
                                platform::KEY_ALL_ACCESS, handle);
            for (int i = key * kValuesPerKey; i < std::min(count, (key + 1) * kValuesPerKey); ++i) {
                const std::string name = "Value" + std::to_string(i);
                switch (i % 3) {
                case 0:
                    handle.setValue(name, platform::REG_SZ,
                                    platform::MakeSzData("C:\\Program Files\\Vendor\\file" +
                                                         std::to_string(i) + ".dll"));
                    break;
                case 1:
                    handle.setValue(name, platform::REG_DWORD, Dword(i));
                    break;
                default:
                    handle.setValue(name, platform::REG_BINARY, std::string(16 + i % 48, char(i)));
                }
            }
        }
        written += count;
    }
    batch.commit();
}

// An offline installation below `root`: the machine's hives where Windows keeps them and
// `files` small files in folders of 100.
void MakeInstallation(platform::Machine& machine, const fs::path& root, int files) {
    const fs::path config = root / "Windows/System32/config";
    platform::ExportHives(machine.registry().dbPath(), machine.config().userSid, config);
    const fs::path profile = root / "Users" / machine.config().userName;
    fs::create_directories(profile);
    fs::rename(config / "NTUSER.DAT", profile / "NTUSER.DAT");
    for (const auto& entry : fs::directory_iterator(config))
        if (entry.path().filename() != "SOFTWARE" && entry.path().filename() != "SYSTEM" &&
            entry.path().filename() != "DEFAULT")
            fs::remove(entry.path());
    for (int folder = 0; folder * kFilesPerFolder < files; ++folder) {
        const fs::path dir = root / (folder % 2 ? "Program Files" : "Windows/System32") /
                             ("Vendor" + std::to_string(folder / 100)) /
                             ("Part" + std::to_string(folder));
        fs::create_directories(dir);
        for (int i = folder * kFilesPerFolder; i < std::min(files, (folder + 1) * kFilesPerFolder);
             ++i)
            std::ofstream(dir / ("file" + std::to_string(i) + ".dll"))
                << std::string(64 + (i % 16) * 64, char('a' + i % 26));
    }
}

// Runs `command` with the shell; a failure ends the benchmark.
void Shell(const std::string& command) {
    if (std::system(command.c_str()) != 0) {
        std::fprintf(stderr, "failed: %s\n", command.c_str());
        std::exit(1);
    }
}

std::string HivexmlOf(const std::vector<fs::path>& hives) {
    std::string command = "true";
    for (const fs::path& hive : hives)
        command += " && hivexml '" + hive.string() + "' >/dev/null";
    return command;
}

struct ChildRun {
    double seconds = 0;
    double peakBytes = 0;
};

// This program started again to import `source` as a machine in `target`.
ChildRun ImportInChild(const fs::path& self, const fs::path& source, const fs::path& target) {
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        execl(self.c_str(), self.c_str(), kImportChild, source.c_str(), target.c_str(), nullptr);
        _exit(127);
    }
    int status = 0;
    struct rusage usage {};
    if (pid < 0 || wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "the import of %s failed\n", source.c_str());
        std::exit(1);
    }
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    return {took.count(), double(usage.ru_maxrss) * 1024};
}

// The bench values in an imported machine, each once (the stored control set left aside): a fast
// import or export that loses values must not pass.
size_t ImportedBenchValues(const fs::path& machineFolder) {
    size_t count = 0;
    platform::RegistryDumpVisitor visitor;
    visitor.value = [&](std::string_view path, std::string_view, uint32_t, std::string_view) {
        if (path.find("\\Bench\\") != std::string_view::npos &&
            path.find("\\ControlSet001\\") == std::string_view::npos)
            ++count;
    };
    platform::DumpRegistry((machineFolder / "registry.db").string(), visitor);
    return count;
}

int ImportChild(const char* source, const char* target) {
    try {
        platform::ImportMachine({platform::ImportSource::Windows, source, target, std::nullopt});
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::string(argv[1]) == kImportChild)
        return ImportChild(argv[2], argv[3]);
    const int files = argc > 1 ? std::atoi(argv[1]) : bench_goals::Scaled(200000);
    const int values = argc > 2 ? std::atoi(argv[2]) : bench_goals::Scaled(500000);
    const fs::path self = fs::read_symlink("/proc/self/exe");
    const fs::path temp =
        fs::temp_directory_path() / ("tralvine-bench-hives-" + std::to_string(getpid()));
    auto machine = platform::Machine::open(temp / "machine");
    FillRegistry(*machine, values);

    // The export, written over the same files each run.
    const fs::path exported = temp / "exported";
    std::vector<fs::path> exportedHives;
    const auto [exportTime, exportReference] = bench_support::BestSecondsInTurn(
        kExportRuns,
        [&] {
            exportedHives.clear();
            for (const auto& hive : platform::ExportHives(machine->registry().dbPath(),
                                                          machine->config().userSid, exported))
                exportedHives.push_back(hive.file);
        },
        [&] { Shell(HivexmlOf(exportedHives)); });
    ReportRatio(("hive export, " + std::to_string(values) + " values").c_str(), exportTime,
                "hivexml", exportReference, bench_goals::kHiveExport);

    const fs::path root = temp / "installation";
    MakeInstallation(*machine, root, files);
    const std::string userName = machine->config().userName;
    machine.reset();
    const fs::path config = root / "Windows/System32/config";
    const std::string reference =
        "cp -r --reflink=auto '" + root.string() + "' '" + (temp / "copy").string() + "' && " +
        HivexmlOf({config / "SOFTWARE", config / "SYSTEM", config / "DEFAULT",
                   root / "Users" / userName / "NTUSER.DAT"});
    sync(); // the installation's files go to disk now, not on a timed run's clock
    double importTime = 1e30, importReference = 1e30, peakBytes = 0;
    for (int run = 0; run < kImportRuns; ++run) {
        const ChildRun child = ImportInChild(self, root, temp / "imported");
        importTime = std::min(importTime, child.seconds);
        peakBytes = std::max(peakBytes, child.peakBytes);
        if (const size_t found = ImportedBenchValues(temp / "imported"); found != size_t(values)) {
            std::fprintf(stderr, "the imported machine has %zu of the %d values\n", found, values);
            fs::remove_all(temp);
            return 1;
        }
        importReference =
            std::min(importReference, bench_support::BestSeconds(1, [&] { Shell(reference); }));
        fs::remove_all(temp / "imported");
        fs::remove_all(temp / "copy");
        sync();
    }
    ReportRatio(("import, " + std::to_string(files) + " files").c_str(), importTime,
                "cp -r + hivexml", importReference, bench_goals::kMachineImport);
    std::printf("%-44s peak %6.1f MB  (goal < %.0f MB) %s\n", "", peakBytes / 1048576,
                bench_goals::kImportPeakBytes / 1048576,
                bench_goals::Verdict(peakBytes < bench_goals::kImportPeakBytes));

    fs::remove_all(temp);
    return 0;
}
