// Starting a confined program: a machine program (a copy of `true`) started and waited for
// through the process layer, which confines it, against the same program started with
// posix_spawn and waited for. Goal: at most 30 ms more per start. Best of three rounds of 50.
#include "bench/support/Goals.h"
#include "bench/support/RatioReport.h"
#include "platform/machine/Machine.h"
#include "platform/processes/ProcessStart.h"
#include "platform/sandbox/Confinement.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <spawn.h>
#include <sys/wait.h>

// posix_spawn takes the child's environment explicitly; passing environ gives the child this
// process's own.
extern char** environ;

int main() {
    namespace fs = std::filesystem;
    const char* tmp = std::getenv("TMPDIR");
    std::string root = std::string(tmp && *tmp ? tmp : "/tmp") + "/tralvine-bench-confine-XXXXXX";
    if (!mkdtemp(root.data()))
        return 1;
    // The number of starts per round; the round times are divided by it to give figures per start.
    const int starts = bench_goals::Scaled(50);
    {
        // Opened inside a block so that the machine is closed before its folder is removed at the
        // end.
        auto machine = platform::Machine::open(fs::path(root) / "machine");
        // Resolves the Windows path to the host file behind it; the plain side spawns that same
        // host file, so both sides start identical bytes.
        std::string host = *machine->files().resolve("C:\\true.exe", platform::Access::Change,
                                                     platform::ResolveMode::ForCreate);
        fs::copy_file("/bin/true", host);
        // owner_all makes the copy executable for both ways of starting it.
        fs::permissions(host, fs::perms::owner_all);

        const auto [confined, plain] = bench_support::BestSecondsInTurn(
            3,
            [&] {
                for (int i = 0; i < starts; ++i) {
                    auto process = platform::CreateMachineProcess(*machine, "C:\\true.exe",
                                                                  platform::ProcessLifetime::Child);
                    if (!process)
                        std::abort();
                    // Waiting for each process makes every start include the program's exit, as
                    // waitpid does on the plain side.
                    process->wait(platform::INFINITE);
                }
            },
            [&] {
                for (int i = 0; i < starts; ++i) {
                    pid_t pid = 0;
                    char* argv[] = {host.data(), nullptr};
                    if (posix_spawn(&pid, host.c_str(), nullptr, nullptr, argv, environ) != 0)
                        std::abort();
                    int status = 0;
                    waitpid(pid, &status, 0);
                }
            });
        // Extra time per start in milliseconds, e.g. confined 1.5 s and plain 0.5 s over 50 starts
        // give 20 ms.
        const double extraMs = (confined - plain) / starts * 1e3;
        std::printf("%d starts, confined %s: %.2f ms each, plain posix_spawn %.2f ms each\n",
                    starts, platform::ConfinementAvailable() ? "(namespaces)" : "(unavailable)",
                    confined / starts * 1e3, plain / starts * 1e3);
        std::printf("confinement costs %.2f ms per start (goal <= %.0f ms) %s\n", extraMs,
                    bench_goals::kConfinedStartExtraMs,
                    bench_goals::Verdict(extraMs <= bench_goals::kConfinedStartExtraMs));
    }
    fs::remove_all(root);
    return 0;
}
