#pragma once
// The registry content a new machine starts with: what Windows has and the engine reads.
// Each writer covers one area; WriteStandardRegistryContent writes them all in one batch.
#include "platform/machine/MachineConfig.h"
#include "platform/machine/RegistryWriter.h"
#include "platform/machine/ShellFolders.h"
#include "platform/machine/WindowsLayout.h"

namespace platform {

struct MachineFacts {
    const MachineConfig& config;
    const WindowsLayout& layout;
    ShellVersion shell;
};

// Explorer's "Shell Folders" (REG_SZ, expanded) and "User Shell Folders" (REG_EXPAND_SZ) of
// the user and of all users.
void WriteShellFolderKeys(RegistryWriter& w, const MachineFacts& facts);
// The system and user environment keys and the user's volatile environment.
void WriteEnvironmentKeys(RegistryWriter& w, const MachineFacts& facts);
// The version values and everything that follows the version and architecture (program folder
// values, product options, processor variables). Rewritten when the version changes.
void WriteVersionKeys(RegistryWriter& w, const MachineFacts& facts);
// Computer name and the user's profile entry.
void WriteIdentityKeys(RegistryWriter& w, const MachineFacts& facts);
// Disk clean-up categories under VolumeCaches, each with its "StateFlags" value.
void WriteVolumeCachesKeys(RegistryWriter& w, const MachineFacts& facts);
// The Winsock 2 protocol catalog.
void WriteWinsockCatalog(RegistryWriter& w, const MachineFacts& facts);
// A few services and the service group order.
void WriteServiceKeys(RegistryWriter& w, const MachineFacts& facts);

// All of the above in one transaction: all or nothing. Raises EMachineError.
void WriteStandardRegistryContent(Registry& registry, const MachineFacts& facts);
// The version-dependent values only, in one transaction. Raises EMachineError.
void RewriteVersionKeys(Registry& registry, const MachineFacts& facts);

} // namespace platform
