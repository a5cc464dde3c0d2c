// The error texts of TExRegistry and the long root names of .reg files.
#include "platform/errors/WinError.h"
#include "system/ExRegistry.h"

#include <array>

using namespace platform;

std::string RegErrorText(uint32_t code) {
    std::string text = "Error " + std::to_string(code);
    // The system's texts end with a line break, which stays in the message.
    if (HasSysErrorMessage(code))
        text += " : " + SysErrorMessage(code) + "\r\n";
    return text;
}

EExRegistryException::EExRegistryException(uint32_t code, const std::string& st)
    : ETralvineException(RegErrorText(code) + ":" + st), fCode(code) {}

EExRegistryException EExRegistryException::CreateLastError(const std::string& st) {
    return EExRegistryException(GetLastError(), st);
}

std::optional<uint32_t> RootKeyFromLongName(std::string_view name) {
    static constexpr std::array<uint32_t, 7> roots{
        HKEY_CLASSES_ROOT,     HKEY_CURRENT_USER,   HKEY_LOCAL_MACHINE, HKEY_USERS,
        HKEY_PERFORMANCE_DATA, HKEY_CURRENT_CONFIG, HKEY_DYN_DATA};
    for (uint32_t root : roots) {
        if (RootKeyLongName(root) == name)
            return root;
    }
    return std::nullopt;
}
