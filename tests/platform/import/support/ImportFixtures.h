#pragma once
// Helpers of the import tests: files written from texts, registry values read back from a
// machine, and a fingerprint of a folder tree that changes when anything in it does.
#include "platform/machine/Machine.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace import_testing {

void WriteFile(const std::filesystem::path& file, const std::string& bytes);
std::string ReadFile(const std::filesystem::path& file);

// UTF-16LE with the terminating null, as REG_SZ data are stored.
std::string Sz(const std::string& utf8);
std::string Dword(uint32_t value);

// One value of every type the registry has, and some it does not name, with names and texts
// beyond ASCII and data beyond one hive cell.
std::vector<platform::RegValue> EveryType();
// Same names, types and bytes in the same order.
void ExpectSameValues(const std::vector<platform::RegValue>& got,
                      const std::vector<platform::RegValue>& expected);

std::optional<platform::RegValue> Value(platform::Machine& machine, uint32_t root,
                                        const std::string& key, const std::string& name);
bool KeyExists(platform::Machine& machine, uint32_t root, const std::string& key);

// A hive file of keys ("A\\B", made with their parents) and their values, written with hivex.
struct HiveKey {
    std::string path;
    std::vector<platform::RegValue> values;
};
void WriteHive(const std::filesystem::path& file, const std::vector<HiveKey>& keys);

// Every entry below `root` with its kind, mode, size, last write time and content.
std::string TreeFingerprint(const std::filesystem::path& root);

// `work` raises EImportError whose text holds every one of `parts` (what failed, the file named).
void ExpectImportError(const std::function<void()>& work, const std::vector<std::string>& parts);

} // namespace import_testing
