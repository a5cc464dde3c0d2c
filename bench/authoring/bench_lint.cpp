// Lints a generated 20 MB plug-in file (sections with the keys of real plug-ins) and loads the
// same file with TEncBigIniFile as the engine opens it; prints both times (best of several runs,
// file in the page cache) and their ratio, also for linting on one thread. Goal: linting costs
// at most 2x loading. Then lints a 5,000-line buffer as the editor does while the author types and
// prints the time; goal: well under one frame (16 ms).
#include "authoring/PluginLinter.h"
#include "bench/support/Goals.h"
#include "common/HostFile.h"
#include "engine/PluginFileOpening.h"
#include "engine/UMagicCleaner.h"
#include "platform/machine/Machine.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unistd.h>

namespace {

// One plug-in section of about `keys` lines, clean except for a few findings.
std::string Section(int number, int keys) {
    std::string out = "[" + std::to_string(number) + "]\r\nName=Plug-In " + std::to_string(number) +
                      "\r\nUID=\r\nID={6F9619FF-8B86-D011-B42D-" +
                      std::to_string(100000000000 + number) +
                      "}\r\nParent=30000\r\nVar1=%LOCALAPPDATA%\\Vendor " + std::to_string(number) +
                      "\r\nIndicator1=%1%+or+HKCU|Software\\Vendor|Path|s|x\r\n";
    int action = 0;
    int protect = 0;
    for (int k = 0; k < keys; ++k) {
        if (k % 6 == 5)
            out += "Protect" + std::to_string(++protect) + "=file|%1%\\Keep|*.dat;*.cfg\r\n";
        else
            out += "Action" + std::to_string(++action) + "=file|delete|%1%\\Cache\\Sub" +
                   std::to_string(k) + "\\*.tmp|++\r\n";
    }
    out += "Action" + std::to_string(action + 2) + "=reg|delkey|HKU|Software\\Vendor\r\n";
    return out;
}

double Seconds(const std::function<void()>& run) {
    double best = 1e9;
    for (int i = 0; i < 3; ++i) {
        const auto start = std::chrono::steady_clock::now();
        run();
        best = std::min(
            best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return best;
}

} // namespace

int main() {
    std::string file;
    for (int s = 1; file.size() < 20u * 1024 * 1024; ++s)
        file += Section(s, 50);
    char path[] = "/tmp/bench_lint_XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0 || write(fd, file.data(), file.size()) != static_cast<ssize_t>(file.size()))
        return 1;
    close(fd);

    std::size_t findings = 0;
    const double load = Seconds([&] {
        TEncBigIniFile ini;
        OpenPluginFile(ini, path, {});
        if (ini.SectionNames().Count() == 0)
            std::abort();
    });
    const double lint = Seconds([&] {
        const std::optional<std::string> bytes = ReadHostFileBytes(path);
        findings = authoring::LintPluginBytes(bytes.value(), path).size();
    });
    // The same on one thread: what a loaded machine, where the second thread waits, costs.
    authoring::LintOptions oneThread;
    oneThread.threads = 1;
    const double lintOneThread = Seconds([&] {
        const std::optional<std::string> bytes = ReadHostFileBytes(path);
        authoring::LintPluginBytes(bytes.value(), path, oneThread);
    });
    unlink(path);
    std::printf("20 MB plug-in file (%zu bytes, %zu findings)\n", file.size(), findings);
    std::printf("  load with TEncBigIniFile: %8.1f ms\n", load * 1000);
    std::printf("  lint:                     %8.1f ms  (%.2fx loading; goal <= %.1fx) %s\n",
                lint * 1000, lint / load, bench_goals::kLintOverLoading,
                bench_goals::Verdict(lint / load <= bench_goals::kLintOverLoading));
    std::printf("  lint on one thread:       %8.1f ms  (%.2fx loading)\n", lintOneThread * 1000,
                lintOneThread / load);

    std::string buffer;
    int lines = 0;
    for (int s = 1; lines < 5000; ++s) {
        const std::string section = Section(s, 60);
        lines += static_cast<int>(std::count(section.begin(), section.end(), '\n'));
        buffer += section;
    }
    // The editor resolves the variables on its machine too.
    std::string folder = "/tmp/bench_lint_machine_XXXXXX";
    if (!mkdtemp(folder.data()))
        return 1;
    double typing = 0;
    {
        const std::unique_ptr<platform::Machine> machine =
            platform::Machine::open(folder + "/machine");
        TMagicCleaner engine(*machine);
        authoring::LintOptions options;
        options.machine = machine.get();
        options.globalVars = &engine.GlobalVars();
        typing = Seconds([&] { authoring::LintPluginText(buffer, "buffer", options); });
    }
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    std::printf("editor buffer of %d lines, variables resolved on a machine: %.2f ms per check "
                "(goal: well under %.0f ms) %s\n",
                lines, typing * 1000, bench_goals::kLiveLintMs,
                bench_goals::Verdict(typing * 1000 < bench_goals::kLiveLintMs));
    return 0;
}
