// Fuzzes the .reg importer: any bytes import or fail without a crash, and an import that fails
// leaves the registry exactly as it was. Every input runs inside a batch that is rolled back,
// so each starts from the same registry.
#include "common/TextFileEncoding.h"
#include "platform/registry/Registry.h"
#include "system/ExRegistry.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

platform::Registry& registry() {
    // Never destroyed: the exit handler below removes its files.
    static platform::Registry* instance = [] {
        const char* tmp = std::getenv("TMPDIR");
        static std::string folder =
            std::string(tmp && *tmp ? tmp : "/tmp") + "/fuzz-reg-import-XXXXXX";
        if (mkdtemp(folder.data()) == nullptr)
            std::abort();
        std::atexit([] { std::filesystem::remove_all(folder); });
        return new platform::Registry(folder + "/registry.db",
                                      platform::RegistryIdentity{"S-1-5-21-1-2-3-1001", true});
    }();
    return *instance;
}

// Every key and value below the two hives, with types and sizes.
std::vector<std::string> Snapshot(platform::Registry& reg) {
    std::vector<std::string> entries;
    for (uint32_t root : {platform::HKEY_LOCAL_MACHINE, platform::HKEY_USERS}) {
        TExRegistry walker(reg, nullptr, platform::KEY_READ);
        walker.SetRoot(root, "");
        walker.Walk(
            [&](const std::string& key, const std::string& name, uint32_t type, const void*,
                int32_t size, bool, bool&) {
                entries.push_back(key + "|" + name + "|" + std::to_string(type) + "|" +
                                  std::to_string(size));
            },
            false, false);
    }
    return entries;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    platform::Registry& reg = registry();
    TStringList lines;
    lines.SetText(DecodeTextFile(std::string_view(reinterpret_cast<const char*>(data), size)));
    const std::vector<std::string> before = Snapshot(reg);
    platform::Registry::Batch undoAll(reg); // never committed
    TExRegistry importer(reg);
    try {
        importer.RegistryImportFromStringlist(lines);
    } catch (const ETralvineException&) {
        if (Snapshot(reg) != before)
            std::abort(); // a failed import changed the registry
    }
    return 0;
}
