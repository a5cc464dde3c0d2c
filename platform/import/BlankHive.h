#pragma once
// An empty registry hive file in the regf format: the base block, one hive bin with the root key
// ("ROOT", no values, no subkeys) and its security descriptor (SYSTEM and Administrators full
// control, Users read, inherited by new keys). The base block and the descriptor are also those
// of the hives HiveWriter writes.
#include <cstdint>
#include <filesystem>
#include <string>

namespace platform {

// The 4096 bytes before the first hive bin, with their checksum; offsets count from that bin.
std::string HiveBaseBlock(uint32_t rootCell, uint32_t binsSize);
// Owner Administrators, group SYSTEM; SYSTEM and Administrators full control, Users read.
std::string NewHiveSecurityDescriptor();

// The file's bytes.
std::string BlankHiveBytes();
// Writes the file (replacing one); raises EImportError naming the file when it cannot.
void WriteBlankHive(const std::filesystem::path& file);

} // namespace platform
