#pragma once
// The registry of a Wine prefix from its files: system.reg (HKEY_LOCAL_MACHINE), userdef.reg
// (HKEY_USERS\.DEFAULT) and user.reg (the user's hive, whose SID it names), with drive_c as C:.
// Link keys (CurrentControlSet) become copies of the keys they lead to.
#include "platform/import/ImportSession.h"

namespace platform {

// Copies drive_c, then imports the registry files. Raises EImportError.
void ImportWinePrefix(ImportSession& session);

} // namespace platform
