/*
 * Helpers shared by the import tests. They write and read whole files as raw bytes, build registry
 * value data in the byte layouts the tests compare against, and read values back through a
 * machine's registry. They also write hive files with HiveWriter and fingerprint folder trees so a
 * test can prove a source was left untouched. Value and KeyExists turn every failed open or query
 * into an empty result or false. ExpectImportError fails the test when no EImportError is raised
 * and when the error's text lacks any expected part.
 */
#include "tests/platform/import/support/ImportFixtures.h"

#include "common/Utf16.h"
#include "platform/import/HiveWriter.h"
#include "platform/import/ImportError.h"

#include <algorithm>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>
#include <vector>

namespace import_testing {

namespace fs = std::filesystem;

// Parent folders are made first so a test can name any nested path. trunc makes a rewrite replace
// the earlier content.
void WriteFile(const fs::path& file, const std::string& bytes) {
    fs::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << bytes;
    // Checked after the write, so a failed open and a failed write both throw.
    if (!out)
        throw std::runtime_error("cannot write " + file.string());
}

// Raises nothing: a file that cannot be opened reads as an empty string.
std::string ReadFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string Sz(const std::string& utf8) {
    // The two zero bytes are the UTF-16 null terminator. For example, Sz("none") gives 8 bytes of
    // text plus 2, 10 in all.
    return Utf8ToUtf16LeBytes(utf8) + std::string(2, '\0');
}

std::string Dword(uint32_t value) {
    // Little-endian order: Dword(42) gives 2a 00 00 00. The top byte needs no mask because the
    // shift leaves only eight bits.
    return std::string{char(value & 0xFF), char((value >> 8) & 0xFF), char((value >> 16) & 0xFF),
                       char(value >> 24)};
}

// ExpectSameValues compares position by position, so whatever round-trips this list must return
// the values in this order.
std::vector<platform::RegValue> EveryType() {
    return {
        {"", platform::REG_SZ, Sz("default")},
        {"None", platform::REG_NONE, ""},
        {"Text", platform::REG_SZ,
         Sz("Gr\xC3\xB6\xC3\x9F"
            "e \xE6\x97\xA5\xE6\x9C\xAC")},
        {"Expand", platform::REG_EXPAND_SZ, Sz("%SystemRoot%\\x")},
        {"Binary", platform::REG_BINARY, std::string("\0\x01\xfe\xff", 4)},
        {"Dword", platform::REG_DWORD, Dword(0xDEADBEEF)},
        {"BigEndian", platform::REG_DWORD_BIG_ENDIAN, std::string("\x01\x02\x03\x04", 4)},
        {"Link", platform::REG_LINK, Utf8ToUtf16LeBytes("\\Registry\\Machine\\X")},
        {"Multi", platform::REG_MULTI_SZ, Sz(std::string("a\0bc\0", 5))},
        {"Resources", platform::REG_RESOURCE_LIST, std::string("\x01\0\0\0\x05", 5)},
        {"Full", platform::REG_FULL_RESOURCE_DESCRIPTOR, "\x02"},
        {"Requirements", platform::REG_RESOURCE_REQUIREMENTS_LIST, std::string(40, '\x07')},
        {"Qword", platform::REG_QWORD, std::string("\x08\x07\x06\x05\x04\x03\x02\x01", 8)},
        {"Odd length sz", platform::REG_SZ, std::string("a\0b", 3)},
        {"Private type", 0xFFFF0012u, "\x11\x22"},
        {"Large", platform::REG_BINARY, std::string(70000, '\x5a')},
        {"\xC3\x9C"
         "ber",
         platform::REG_DWORD, Dword(1)},
    };
}

void ExpectSameValues(const std::vector<platform::RegValue>& got,
                      const std::vector<platform::RegValue>& expected) {
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(got[i].name, expected[i].name);
        EXPECT_EQ(got[i].type, expected[i].type) << expected[i].name;
        // EXPECT_TRUE on == means a mismatch prints only the value's name, not its data, which for
        // Large is 70000 bytes.
        EXPECT_TRUE(got[i].data == expected[i].data) << expected[i].name;
    }
}

std::optional<platform::RegValue> Value(platform::Machine& machine, uint32_t root,
                                        const std::string& key, const std::string& name) {
    platform::RegKey k;
    // Any nonzero status gives an empty optional, so a missing key and a missing value look the
    // same to callers.
    if (machine.registry().openKey(root, key, platform::KEY_READ, k) != 0)
        return std::nullopt;
    platform::RegValue value;
    if (k.queryValue(name, value) != 0)
        return std::nullopt;
    return value;
}

bool KeyExists(platform::Machine& machine, uint32_t root, const std::string& key) {
    platform::RegKey k;
    return machine.registry().openKey(root, key, platform::KEY_READ, k) == 0;
}

void WriteHive(const fs::path& file, const std::vector<HiveKey>& keys) {
    fs::create_directories(file.parent_path());
    platform::HiveWriter hive(file);
    for (const HiveKey& key : keys)
        hive.setValues(hive.key(hive.root(), key.path), key.values);
    hive.commit();
}

std::string TreeFingerprint(const fs::path& root) {
    std::vector<std::string> entries;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator();
         ++it) {
        struct stat st;
        // lstat rather than stat, so a symlink is recorded with its own mode and size, not its
        // target's.
        lstat(it->path().c_str(), &st);
        std::string entry = fs::relative(it->path(), root).string() + " " +
                            std::to_string(st.st_mode) + " " + std::to_string(st.st_size) + " " +
                            std::to_string(st.st_mtim.tv_sec) + "." +
                            std::to_string(st.st_mtim.tv_nsec);
        // Only regular files add their content; folders and links contribute mode, size and time
        // alone.
        if (S_ISREG(st.st_mode))
            entry += " " + ReadFile(it->path());
        entries.push_back(entry);
    }
    // Sorted because directory iteration order is unspecified, so two equal trees give the same
    // text.
    std::sort(entries.begin(), entries.end());
    std::string all;
    for (const std::string& e : entries)
        all += e + "\n";
    return all;
}

void ExpectImportError(const std::function<void()>& work, const std::vector<std::string>& parts) {
    try {
        work();
        // parts.front() needs at least one part.
        ADD_FAILURE() << "no error; expected one naming " << parts.front();
    } catch (const platform::EImportError& e) {
        for (const std::string& part : parts)
            EXPECT_NE(std::string(e.what()).find(part), std::string::npos) << e.what();
    }
}

} // namespace import_testing
