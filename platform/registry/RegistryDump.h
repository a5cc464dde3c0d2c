#pragma once
// Every key and value of a registry database, read in one read transaction on a connection of
// its own, so that a dump sees one consistent state while editors and runs may write.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace platform {

struct RegistryDumpVisitor {
    // The full path of every key ("HKEY_LOCAL_MACHINE\SOFTWARE\Tralvine"), parents first.
    std::function<void(std::string_view keyPath)> key;
    // Every value of a key: its name ("" for the default value), type and raw bytes.
    std::function<void(std::string_view keyPath, std::string_view name, uint32_t type,
                       std::string_view data)>
        value;
};

// Raises std::runtime_error when the database cannot be opened or read.
void DumpRegistry(const std::string& databasePath, const RegistryDumpVisitor& visitor);

} // namespace platform
