#pragma once
// The registry of an offline Windows installation, read with hivex from its hives:
// Windows\System32\config\SOFTWARE, SYSTEM and DEFAULT, and the chosen profile's NTUSER.DAT and
// UsrClass.dat. CurrentControlSet, a link Windows makes at start, is a copy of the control set
// Select\Current names. A hive that is missing is said, and the machine's defaults stand in.
#include "platform/import/ImportSession.h"

namespace platform {

// Copies the drive (or extracts it from the NTFS image), then imports the hives from the copy.
// Raises EImportError.
void ImportWindowsInstallation(ImportSession& session);

} // namespace platform
