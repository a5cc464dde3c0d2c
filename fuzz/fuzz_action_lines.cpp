// Fuzzes the dispatcher: any action lines, run as a simulation on a fresh machine, end without a
// crash or a hang and change nothing on the machine (its drive and its registry file stay as
// they were); an error the engine documents (the project's exceptions) may end a line. Lines of
// the form "protect:TEXT" become protected items of the run.
#include "common/Exceptions.h"
#include "engine/UMagicCleaner.h"
#include "engine/actions/ActionExecutor.h"
#include "platform/machine/Machine.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

struct EntryState {
    mode_t mode = 0;
    off_t size = 0;
    timespec written{};
    bool operator==(const EntryState& o) const {
        return mode == o.mode && size == o.size && written.tv_sec == o.written.tv_sec &&
               written.tv_nsec == o.written.tv_nsec;
    }
};

// Every entry of the machine folder with its kind, size and write time. Access times move when
// a simulation lists a folder, which is no change.
std::map<std::string, EntryState> Snapshot(const fs::path& root) {
    std::map<std::string, EntryState> entries;
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(root, error);
         !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
        struct stat st;
        if (lstat(it->path().c_str(), &st) != 0)
            continue;
        EntryState state{st.st_mode, S_ISDIR(st.st_mode) ? 0 : st.st_size, st.st_mtim};
        if (S_ISDIR(st.st_mode))
            state.written = {}; // a folder's write time follows its listing caches
        entries[it->path().string()] = state;
    }
    return entries;
}

struct Bench {
    fs::path folder;
    std::unique_ptr<platform::Machine> machine;
    std::unique_ptr<TMagicCleaner> engine;
    std::map<std::string, EntryState> baseline;
};

Bench& TheBench() {
    // Never destroyed: the exit handler removes the folder.
    static Bench* bench = [] {
        const char* tmp = std::getenv("TMPDIR");
        std::string path = std::string(tmp && *tmp ? tmp : "/tmp") + "/fuzz-actions-XXXXXX";
        if (mkdtemp(path.data()) == nullptr)
            std::abort();
        auto* b = new Bench;
        b->folder = path;
        b->machine = platform::Machine::open(b->folder / "machine");
        b->machine->files().forceDirectories("C:\\Data\\Sub");
        b->machine->files().writeFile("C:\\Data\\file.txt", "text");
        b->machine->files().writeFile("C:\\Data\\app.ini", "[S]\r\nKey=Value\r\n");
        b->engine = std::make_unique<TMagicCleaner>(*b->machine);
        b->engine->SetReport(true);
        // A simulation waits as a real run does; the fuzzer has no time for that.
        b->engine->SetActionExecutor(
            atWait, [](TMagicCleaner&, const std::string&, TStringList&) { return true; });
        // The first use of the registry and the services may set up their stores: a warm-up
        // run, then the state every later run must leave as it is.
        TStringList none;
        for (const char* line :
             {"reg|delkey|HKCU|Software", "serv|deactivate|Spooler", "file|delete|C:\\Data\\*.*|-",
              "proc|kill|FILENAME|x.exe", "ini|setvalue|C:\\Data\\app.ini|S|Key|New"})
            b->engine->ExecuteAction(line, none);
        b->baseline = Snapshot(b->folder);
        std::atexit([] {
            std::error_code error;
            fs::remove_all(bench->folder, error);
        });
        return b;
    }();
    return *bench;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Bench& bench = TheBench();
    const std::string input(reinterpret_cast<const char*>(data), size);
    TStringList protectedItems;
    std::vector<std::string> lines;
    for (std::size_t start = 0; start <= input.size() && lines.size() < 16;) {
        std::size_t end = input.find('\n', start);
        if (end == std::string::npos)
            end = input.size();
        std::string line = input.substr(start, end - start);
        start = end + 1;
        if (line.starts_with("protect:"))
            protectedItems.Add(line.substr(8));
        else
            lines.push_back(std::move(line));
    }
    for (const std::string& line : lines) {
        try {
            bench.engine->ExecuteAction(line, protectedItems);
        } catch (const ETralvineException&) {
            // Documented: an invalid protected item ends the run with an error, as it does for
            // the host; the machine must still be as it was.
        }
    }
    if (Snapshot(bench.folder) != bench.baseline)
        std::abort(); // a simulation changed the machine
    return 0;
}
