// Fuzzes INI private-profile reading and writing: any bytes as an INI file of a machine, then
// one write and one deletion through the private-profile functions. No crash, no hang; a change
// that fails leaves the file as it was, a written value reads back, and a text that may be
// rewritten comes back in its own encoding (rewriting it again changes nothing).
#include "platform/machine/Machine.h"
#include "platform/machine/PrivateProfile.h"
#include "platform/machine/ProfileText.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

struct FuzzMachine {
    platform::Machine* machine;
    std::string file;     // Windows path
    std::string hostFile; // where it lies on the host
};

FuzzMachine& fuzzMachine() {
    // Never destroyed: the exit handler below removes its folder.
    static FuzzMachine instance = [] {
        const char* tmp = std::getenv("TMPDIR");
        static std::string folder =
            std::string(tmp && *tmp ? tmp : "/tmp") + "/fuzz-ini-profile-XXXXXX";
        if (mkdtemp(folder.data()) == nullptr)
            std::abort();
        std::atexit([] { std::filesystem::remove_all(folder); });
        platform::Machine* machine = platform::Machine::open(folder + "/machine").release();
        const std::string file = machine->expandEnvironmentStrings("%APPDATA%\\fuzz.ini");
        const auto host = machine->files().resolve(file, platform::Access::Change,
                                                   platform::ResolveMode::ForCreate);
        if (!host)
            std::abort();
        return FuzzMachine{machine, file, *host};
    }();
    return instance;
}

std::string Content(platform::Machine& machine, const std::string& file) {
    std::string bytes;
    if (!machine.files().readFile(file, bytes))
        std::abort();
    return bytes;
}

void CheckRewriting(const std::string& bytes) {
    const platform::ProfileText text = platform::ProfileText::decode(bytes);
    if (!text.rewritable())
        return;
    const std::string once = text.encode();
    const platform::ProfileText again = platform::ProfileText::decode(once);
    if (again.encoding() != text.encoding() || !again.rewritable() || again.encode() != once)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    CheckRewriting(bytes);

    FuzzMachine& fuzz = fuzzMachine();
    platform::Machine& machine = *fuzz.machine;
    std::ofstream(fuzz.hostFile, std::ios::binary | std::ios::trunc) << bytes;
    const std::string value = "Wert \xC3\xA4";
    if (platform::WritePrivateProfileValue(machine, fuzz.file, "Fuzz", "Key", value)) {
        if (platform::GetPrivateProfileValue(machine, fuzz.file, "fuzz", "KEY") != value)
            std::abort();
    } else if (Content(machine, fuzz.file) != bytes) {
        std::abort(); // a failed write changed the file
    }
    const std::string before = Content(machine, fuzz.file);
    if (!platform::DeletePrivateProfileKey(machine, fuzz.file, "Fuzz", "Key") &&
        Content(machine, fuzz.file) != before)
        std::abort();
    return 0;
}
