#pragma once
// The shell file association for plug-in files (".sig" -> file type "TralvinePlg") on the
// machine's HKEY_CLASSES_ROOT. The window's creation calls these for the command-line switches
// "r" (register) and "u" (unregister).
//
// The program path written into the registry is the editor as the machine sees it: the
// program folder the engine uses as its own folder (TMagicCleaner::DefaultOwnPath, normally
// "C:\Program Files\Tralvine\") followed by FileAssociationProgramName. The host's folder is
// where the editor is installed beside the host on a Windows machine.
#include "common/Exceptions.h"
#include "platform/machine/Machine.h"

#include <cstdint>
#include <string>
#include <string_view>

// A registration step that failed. what() is "Error creating file association:\r\n<code> -
// <system text>", the text the window's error box shows.
class EFileAssociationError : public ETralvineException {
public:
    EFileAssociationError(uint32_t code, const std::string& message)
        : ETralvineException(message), code_(code) {}
    uint32_t code() const { return code_; } // the Windows error code
private:
    uint32_t code_;
};

inline constexpr std::string_view FileAssociationProgramName = "TralvinePluginEditor.exe";

// The full Windows path of the editor's executable on `machine`.
std::string FileAssociationProgramPath(const platform::Machine& machine);

// Writes the six default values in order, through the machine's registry with its token's
// rights. Raises EFileAssociationError on the first failure (without elevation: code 5).
void RegisterFileAssociation(platform::Machine& machine, const std::string& programPath);
void RegisterFileAssociation(platform::Machine& machine);

// Removes what still carries this program's values (`programPath`); never raises.
void UnregisterFileAssociation(platform::Machine& machine, const std::string& programPath) noexcept;
void UnregisterFileAssociation(platform::Machine& machine) noexcept;
