/*
 * Reads the fixture machine's registry and files back for the tests. Single values and key
 * existence go straight through the machine's registry. Whole subtrees are flattened to text lines
 * by a separate read-only TExRegistry walker. The fixture's own `reg` is positioned by open and
 * fed .reg text by importText.
 */
#include "tests/system/support/RegistryFixture.h"

#include "system/WholeFile.h"

namespace registry_testing {

using namespace platform;

std::optional<RegValue> RegistryFixture::value(uint32_t root, const std::string& key,
                                               const std::string& name) {
    RegKey k;
    RegValue v;
    // queryValue runs only when openKey returned 0; either non-zero result gives nothing.
    if (machine.registry().openKey(root, key, KEY_READ, k) != 0 || k.queryValue(name, v) != 0)
        return std::nullopt;
    return v;
}

bool RegistryFixture::keyExists(uint32_t root, const std::string& key) {
    RegKey k;
    return machine.registry().openKey(root, key, KEY_READ, k) == 0;
}

std::vector<std::string> RegistryFixture::dump(uint32_t root, const std::string& key) {
    TExRegistry walker(machine.registry());
    walker.SetRoot(root, "");
    std::vector<std::string> lines;
    // With the root set just above and an empty second argument, the key is passed with a leading
    // backslash; when it cannot be opened the dump is empty, not a failure.
    if (!walker.OpenKeyReadOnly("\\" + key))
        return lines;
    walker.Walk(
        [&](const std::string& path, const std::string& name, uint32_t type, const void* data,
            int32_t size, bool, bool&) {
            static constexpr char kDigits[] = "0123456789abcdef";
            std::string hex;
            // Each byte becomes two lowercase hex digits, high nibble first, so byte 0xA5 gives
            // "a5"; a value of size 0 leaves an empty last field.
            for (int32_t i = 0; i < size; ++i) {
                const auto byte = static_cast<const unsigned char*>(data)[i];
                hex += kDigits[byte >> 4];
                hex += kDigits[byte & 0xF];
            }
            lines.push_back(path + "|" + name + "|" + std::to_string(type) + "|" + hex);
        },
        true, false);
    return lines;
}

void RegistryFixture::open(uint32_t root, const std::string& key) {
    reg.SetRoot(root, "");
    // ASSERT_TRUE in a void helper ends only this call, not the test, and names the key in the
    // failure message.
    ASSERT_TRUE(reg.OpenKey("\\" + key, true)) << key;
}

std::string RegistryFixture::fileBytes(const std::string& windowsPath) {
    return ReadWholeFile(&machine.files(), windowsPath);
}

void RegistryFixture::importText(const std::string& text) {
    reg.ImportRegFile(box.writeTextFile(machine.tempPath() + "import.reg", text));
}

} // namespace registry_testing
