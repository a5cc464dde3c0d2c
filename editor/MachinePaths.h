#pragma once
// Host paths and the machine's Windows paths, for the editor's dialogs: the file dialogs show
// the host's file system, while the engine works with Windows paths of the machine.
#include "platform/machine/Machine.h"

#include <QString>
#include <optional>

// The Windows path ("C:\Users\User") of a host file or folder inside one of the machine's
// drives; nothing when it lies outside every drive.
std::optional<std::string> WindowsPathOfHostPath(platform::Machine& machine,
                                                 const QString& hostPath);

// The host folder of a Windows folder of the machine; the system drive's folder when the
// Windows path does not resolve.
QString HostFolderOfWindowsPath(platform::Machine& machine, const std::string& windowsPath);
