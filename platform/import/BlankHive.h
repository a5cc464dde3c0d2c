#pragma once
// An empty registry hive file in the regf format: the base block, one hive bin with the root key
// ("ROOT", no values, no subkeys) and its security descriptor (SYSTEM and Administrators full
// control, Users read, inherited by new keys). hivex opens it for writing and fills it in.
#include <filesystem>
#include <string>

namespace platform {

// The file's bytes.
std::string BlankHiveBytes();
// Writes the file (replacing one); raises EImportError naming the file when it cannot.
void WriteBlankHive(const std::filesystem::path& file);

} // namespace platform
