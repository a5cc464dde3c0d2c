#pragma once
// A registry file of a Wine prefix (system.reg, user.reg, userdef.reg): the header names the
// root all its keys are relative to (";; All keys relative to \\Machine" or "\\User\\<SID>");
// each key is "[Path\\To\\Key] <unix time>", optionally followed by "#time=<FILETIME in hex>"
// and "#link"; values are "name"=data lines with data as "text" (REG_SZ), str(N):"text",
// dword:XXXXXXXX, hex:.. (REG_BINARY) or hex(N):.. bytes, lines continued with a final "\".
// Text escapes: \\ \" \n \r \t \0, \xHHHH (a UTF-16 unit) and octal digits.
#include "platform/registry/RegistryTypes.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct WineRegistryKey {
    std::string path;      // relative to the file's root, "\"-separated, UTF-8
    int64_t writeTime = 0; // FILETIME; 0 when the file gives none
    bool isLink = false;   // a symbolic link key (its SymbolicLinkValue names the target)
    std::vector<RegValue> values;
};

struct WineRegistryFile {
    // The machine path of the root: "HKEY_LOCAL_MACHINE" or "HKEY_USERS\<SID>"
    // ("HKEY_USERS\.Default" for userdef.reg).
    std::string root;
    bool win64 = false; // "#arch=win64"
    std::vector<WineRegistryKey> keys;
};

// Raises EImportError with the file name and line for a text that is no Wine registry file.
WineRegistryFile ParseWineRegistry(std::string_view text, const std::string& fileName);
WineRegistryFile ReadWineRegistry(const std::filesystem::path& file);

} // namespace platform
