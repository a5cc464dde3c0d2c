#pragma once
// A machine's registry written as hive files that Windows' own tools and other readers open:
//   HKEY_LOCAL_MACHINE\<NAME>          -> NAME in upper case (SOFTWARE, SYSTEM, ...)
//   HKEY_USERS\.DEFAULT                -> DEFAULT
//   HKEY_USERS\<the user's SID>        -> NTUSER.DAT
//   HKEY_USERS\<the user's SID>_Classes -> UsrClass.dat
//   HKEY_USERS\<other SID>[_Classes]   -> NTUSER-<SID>.DAT, UsrClass-<SID>.dat
// CurrentControlSet, which Windows makes at start as a link, is written as the control set
// Select\Current names (a machine without Select gets ControlSet001 and a Select key naming it).
// Every value keeps its type and bytes.
#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace platform {

struct ExportedHive {
    std::filesystem::path file;
    std::string machinePath; // "HKEY_LOCAL_MACHINE\SOFTWARE"
    std::size_t keys = 0;    // below the hive's root
    std::size_t values = 0;
};

// Reads the registry database in one consistent pass. Raises EImportError naming the file
// that cannot be written; a hive is written under a temporary name and renamed into place.
std::vector<ExportedHive> ExportHives(const std::string& registryDatabase,
                                      const std::string& userSid,
                                      const std::filesystem::path& outFolder);

} // namespace platform
