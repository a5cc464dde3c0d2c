// Fuzzes the browser tweaks: any bytes as "Local State" or "Preferences", read-only or not, and
// one of the eight tweaks run for real. No crash, no hang; a tweak that answers false leaves the
// file as it was (content and read-only attribute), one that answers true leaves JSON that
// parses again. The first input byte picks the tweak (low three bits) and the read-only
// attribute (bit 3); the rest is the file.
#include "engine/UMagicCleaner.h"
#include "engine/actions/BrowserTweaks.h"
#include "engine/actions/PreferenceJson.h"
#include "platform/files/FileConstants.h"
#include "platform/machine/Machine.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

using platform::FILE_ATTRIBUTE_NORMAL;
using platform::FILE_ATTRIBUTE_READONLY;

struct FuzzEngine {
    TMagicCleaner* engine;
    std::string localState;
    std::string preferences;
};

FuzzEngine& fuzzEngine() {
    // Never destroyed: the exit handler below removes the machine's folder.
    static FuzzEngine instance = [] {
        const char* tmp = std::getenv("TMPDIR");
        static std::string folder =
            std::string(tmp && *tmp ? tmp : "/tmp") + "/fuzz-preference-tweaks-XXXXXX";
        if (mkdtemp(folder.data()) == nullptr)
            std::abort();
        std::atexit([] { std::filesystem::remove_all(folder); });
        platform::Machine::setCurrent(platform::Machine::open(folder + "/machine"));
        platform::Machine& machine = platform::Machine::current();
        const std::string base =
            machine.expandEnvironmentStrings("%LOCALAPPDATA%\\Google\\Chrome\\User Data\\");
        if (!machine.files().forceDirectories(base + "Default"))
            std::abort();
        return FuzzEngine{new TMagicCleaner(machine), base + "Local State",
                          base + "Default\\Preferences"};
    }();
    return instance;
}

// Puts the file's bytes in place through the host, whatever attributes it had.
void Put(platform::Machine& machine, const std::string& file, const std::string& bytes) {
    machine.files().setFileAttributes(file, FILE_ATTRIBUTE_NORMAL);
    const auto host =
        machine.files().resolve(file, platform::Access::Change, platform::ResolveMode::ForCreate);
    if (!host)
        std::abort();
    std::ofstream(*host, std::ios::binary | std::ios::trunc) << bytes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    FuzzEngine& fuzz = fuzzEngine();
    platform::Machine& machine = fuzz.engine->Machine();
    const int number = (data[0] & 7) + 1;
    const bool readOnly = data[0] & 8;
    const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    const std::string& file = number >= 3 && number <= 6 ? fuzz.preferences : fuzz.localState;
    Put(machine, file, bytes);
    if (readOnly && !machine.files().setFileAttributes(file, FILE_ATTRIBUTE_READONLY))
        std::abort();

    const bool answered = RunBrowserTweak(*fuzz.engine, number, TStringList());

    std::string after;
    if (!machine.files().readFile(file, after))
        std::abort();
    const bool readOnlyAfter = machine.files().getFileAttributes(file) & FILE_ATTRIBUTE_READONLY;
    std::string error;
    if (!answered && (after != bytes || readOnlyAfter != readOnly))
        std::abort(); // a failed tweak changed the file
    if (answered && !ParsePreferenceJson(after, error))
        std::abort();
    return 0;
}
