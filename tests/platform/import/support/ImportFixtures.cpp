#include "tests/platform/import/support/ImportFixtures.h"

#include "common/Utf16.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>
#include <vector>

namespace import_testing {

namespace fs = std::filesystem;

void WriteFile(const fs::path& file, const std::string& bytes) {
    fs::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << bytes;
    if (!out)
        throw std::runtime_error("cannot write " + file.string());
}

std::string ReadFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string Sz(const std::string& utf8) {
    return Utf8ToUtf16LeBytes(utf8) + std::string(2, '\0');
}

std::string Dword(uint32_t value) {
    return std::string{char(value & 0xFF), char((value >> 8) & 0xFF), char((value >> 16) & 0xFF),
                       char(value >> 24)};
}

std::optional<platform::RegValue> Value(platform::Machine& machine, uint32_t root,
                                        const std::string& key, const std::string& name) {
    platform::RegKey k;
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

std::string TreeFingerprint(const fs::path& root) {
    std::vector<std::string> entries;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator();
         ++it) {
        struct stat st;
        lstat(it->path().c_str(), &st);
        std::string entry = fs::relative(it->path(), root).string() + " " +
                            std::to_string(st.st_mode) + " " + std::to_string(st.st_size) + " " +
                            std::to_string(st.st_mtim.tv_sec) + "." +
                            std::to_string(st.st_mtim.tv_nsec);
        if (S_ISREG(st.st_mode))
            entry += " " + ReadFile(it->path());
        entries.push_back(entry);
    }
    std::sort(entries.begin(), entries.end());
    std::string all;
    for (const std::string& e : entries)
        all += e + "\n";
    return all;
}

} // namespace import_testing
