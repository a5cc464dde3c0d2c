/*
 * Holds, as constants, the subkey paths below a root key that the machine's registry writers open,
 * in the backslash form Windows uses; the comment above each group names the root, and callers
 * pass that root themselves.
 */
#pragma once
// Registry keys that the machine writes and reads, as Windows names them.
namespace platform::regpath {

// Below HKEY_CURRENT_USER (user folders) and HKEY_LOCAL_MACHINE (shared folders).
inline constexpr const char* kShellFolders =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
// Opened below both roots by the shell folder writer: this key holds the unexpanded REG_EXPAND_SZ
// forms, while kShellFolders holds the expanded REG_SZ paths.
inline constexpr const char* kUserShellFolders =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";

// HKEY_CURRENT_USER
inline constexpr const char* kUserEnvironment = "Environment";
inline constexpr const char* kVolatileEnvironment = "Volatile Environment";

// HKEY_LOCAL_MACHINE
inline constexpr const char* kSessionManager =
    "SYSTEM\\CurrentControlSet\\Control\\Session Manager";
inline constexpr const char* kSystemEnvironment =
    "SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment";
// A value name below kSessionManager, not a key path like its neighbours.
inline constexpr const char* kPendingFileRenameOperations = "PendingFileRenameOperations";
inline constexpr const char* kWindowsNtCurrentVersion =
    "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion";
inline constexpr const char* kProfileList =
    "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\ProfileList";
inline constexpr const char* kWindowsCurrentVersion =
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion";
inline constexpr const char* kVolumeCaches =
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\VolumeCaches";
inline constexpr const char* kProductOptions = "SYSTEM\\CurrentControlSet\\Control\\ProductOptions";
// The identity writer sets the same ComputerName value under this key and under
// kActiveComputerName.
inline constexpr const char* kComputerName =
    "SYSTEM\\CurrentControlSet\\Control\\ComputerName\\ComputerName";
inline constexpr const char* kActiveComputerName =
    "SYSTEM\\CurrentControlSet\\Control\\ComputerName\\ActiveComputerName";
// Service writers append a backslash and the service name, e.g. kServices followed by \Beep.
inline constexpr const char* kServices = "SYSTEM\\CurrentControlSet\\Services";
inline constexpr const char* kServiceGroupOrder =
    "SYSTEM\\CurrentControlSet\\Control\\ServiceGroupOrder";
inline constexpr const char* kWinsockCatalog =
    "SYSTEM\\CurrentControlSet\\Services\\WinSock2\\Parameters\\Protocol_Catalog9";
inline constexpr const char* kWinsockCatalogEntries =
    "SYSTEM\\CurrentControlSet\\Services\\WinSock2\\Parameters\\Protocol_Catalog9\\Catalog_Entries";

} // namespace platform::regpath
