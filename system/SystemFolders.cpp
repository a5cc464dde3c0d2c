// The Windows, system and temporary directories, SHGetFolderPath, and the user's Explorer
// "Shell Folders" values (part of PRDirectories).
#include "common/Utf16.h"
#include "platform/errors/WinError.h"
#include "platform/machine/Csidl.h"
#include "platform/registry/RegStringValue.h"
#include "system/PRDirectories.h"
#include "system/QZBaseUtils.h"

namespace {

// The Win32 getters fill a buffer of MAX_PATH characters; a longer text does not fit.
constexpr std::size_t kMaxPath = 260;

// Keeps the text only when its UTF-16 length is below room: a 259-unit path with 260 is kept,
// while a 260-unit path gives "".
std::string FitsMaxPath(const std::string& text, std::size_t room) {
    return Utf8ToUtf16(text).size() < room ? text : std::string();
}

} // namespace

std::string GetWindowsDir(platform::Machine& machine) {
    return FitsMaxPath(machine.windowsDirectory(), kMaxPath);
}

std::string GetSystemDir(platform::Machine& machine) {
    return FitsMaxPath(machine.systemDirectory(), kMaxPath);
}

std::string GetTempDir(platform::Machine& machine) {
    return FitsMaxPath(machine.tempPath(), kMaxPath);
}

// Unlike GetSystemDir, this returns the directory at any length.
std::string GetSystemDirectoryPath(platform::Machine& machine) {
    // Asks for the length first, so any length fits.
    return machine.systemDirectory();
}

// Goes through GetTempDir, so it keeps the MAX_PATH limit and gives "" for a longer path.
std::string GetTempDirectoryPath(platform::Machine& machine) {
    return GetTempDir(machine);
}

// Any result other than S_OK gives an empty string. A path that comes back without a trailing
// backslash, including an empty one, gets one appended.
std::string GetShellFolderPath(platform::Machine& machine, int csidl) {
    std::string path;
    if (machine.getFolderPath(csidl, path) != platform::S_OK)
        return {};
    if (path.empty() || path.back() != '\\')
        path += '\\';
    return path;
}

std::string GetAppDataFolder(platform::Machine& machine) {
    return GetShellFolderPath(machine, platform::CSIDL_APPDATA);
}

// A caller's index into GetShellFolderFromRegistry picks from this order, so "AppData" is index 0
// and "Templates" is 17.
const std::array<std::string_view, 18> ShellFolderValueNames{
    "AppData",  "Cache",   "CD Burning",    "Cookies",        "Desktop", "Favorites",
    "Fonts",    "History", "Local AppData", "Local Settings", "NetHood", "Personal",
    "Programs", "Recent",  "SendTo",        "Start Menu",     "Startup", "Templates",
};

// Every failure gives an empty string: an index out of range, a key that cannot be opened, a
// missing or empty value, or any std::exception thrown while reading.
std::string GetShellFolderFromRegistry(platform::Machine& machine, int index) {
    using namespace platform;
    if (index < 0 || index >= static_cast<int>(ShellFolderValueNames.size()))
        return {};
    try {
        RegKey key;
        if (machine.registry().openKey(
                HKEY_CURRENT_USER,
                "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders\\", KEY_READ,
                key) != ERROR_SUCCESS)
            return {};
        const std::optional<std::string> value = ReadStringValue(key, ShellFolderValueNames[index]);
        // A non-empty value is returned with a trailing backslash, in the same form as
        // GetShellFolderPath.
        return value && !value->empty() ? IncludeTrailingBackslash(*value) : std::string();
    } catch (const std::exception&) {
        return {};
    }
}
