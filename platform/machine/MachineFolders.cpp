// Special folders, known folders and paths of a machine, as the shell answers for them.
#include "platform/errors/WinError.h"
#include "platform/machine/Csidl.h"
#include "platform/machine/KnownFolders.h"
#include "platform/machine/Machine.h"
#include "platform/machine/RegistryPaths.h"
#include "platform/registry/RegValueData.h"

#include <cctype>

namespace platform {

// Looks up the User Shell Folders value for the csidl, in HKLM for common folders and HKCU
// otherwise. A csidl with no value name, an unreadable key or value, or a non-string type all fall
// back to layoutPath.
std::string Machine::registeredFolder(int csidl, const std::string& layoutPath,
                                      const Environment& env) {
    const std::optional<ShellFolderValueName> value = ShellFolderValueOf(csidl);
    RegKey key;
    RegValue data;
    if (!value ||
        registry_->openKey(value->common ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER,
                           regpath::kUserShellFolders, KEY_READ, key) != ERROR_SUCCESS ||
        key.queryValue(value->name, data) != ERROR_SUCCESS ||
        (data.type != REG_SZ && data.type != REG_EXPAND_SZ))
        return layoutPath;
    std::string path = ReadSzData(data.data);
    if (data.type == REG_EXPAND_SZ)
        path = env.expand(path);
    // Trailing backslashes go, but a drive root survives: "D:\\Data\\" becomes "D:\\Data", while
    // "C:\\" stays at three characters.
    while (path.size() > 3 && path.back() == '\\')
        path.pop_back();
    // Only a full path of the machine stands in for the folder.
    const bool absolute = path.size() >= 3 && std::isalpha(static_cast<unsigned char>(path[0])) &&
                          path[1] == ':' && path[2] == '\\';
    // A UNC or relative value fails the drive-letter test, and the layout's path is used instead.
    return absolute ? path : layoutPath;
}

int32_t Machine::getSpecialFolderLocation(int csidl, SpecialFolderInfo& info) {
    // info is cleared first, so every failure leaves it empty and unsupported.
    info = {};
    ShellFolderDescription d = DescribeShellFolder(layout_, shellVersion(), csidl);
    if (d.kind == ShellFolderKind::Unsupported)
        return E_INVALIDARG;
    // Only file-system folders consult the registry and must exist. Virtual folders succeed with
    // the path and name from their description.
    if (d.kind == ShellFolderKind::FileSystem)
        d.path = registeredFolder(csidl, d.path, environment());
    // The shell builds the item of a file-system folder from the folder itself.
    if (d.kind == ShellFolderKind::FileSystem && !files_->directoryExists(d.path))
        return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
    info.supported = true;
    info.isVirtual = d.kind == ShellFolderKind::Virtual;
    info.path = std::move(d.path);
    info.displayName = std::move(d.displayName);
    return S_OK;
}

int32_t Machine::getFolderPath(int csidlAndFlags, std::string& path) {
    path.clear();
    // The flag bits are masked off so the description sees the bare csidl; they are tested again
    // below.
    const int csidl = csidlAndFlags & ~CSIDL_FLAG_MASK;
    ShellFolderDescription d = DescribeShellFolder(layout_, shellVersion(), csidl);
    if (d.kind == ShellFolderKind::Unsupported)
        return E_INVALIDARG;
    if (d.kind == ShellFolderKind::Virtual)
        return E_FAIL;
    path = registeredFolder(csidl, d.path, environment());
    // With DONT_VERIFY the path is returned unchecked. Otherwise an existing folder gives S_OK,
    // and a missing one without CREATE gives S_FALSE with the path still filled in.
    if (csidlAndFlags & CSIDL_FLAG_DONT_VERIFY)
        return S_OK;
    if (files_->directoryExists(path))
        return S_OK;
    if (!(csidlAndFlags & CSIDL_FLAG_CREATE))
        return S_FALSE;
    // A failed create is reported as an HRESULT built from the last error.
    if (!files_->forceDirectories(path))
        return HRESULT_FROM_WIN32(GetLastError());
    return S_OK;
}

bool Machine::knownFolderApiAvailable() const {
    return shellVersion().level >= ShellLevel::Vista;
}

// Below the Vista shell level the call fails as a missing entry point would. Unlike getFolderPath,
// a missing folder is an error here and path stays empty.
int32_t Machine::getKnownFolderPath(const Guid& folder, std::string& path) {
    path.clear();
    if (!knownFolderApiAvailable())
        return HRESULT_FROM_WIN32(ERROR_PROC_NOT_FOUND);
    ShellFolderDescription d = DescribeKnownFolder(layout_, shellVersion(), folder);
    if (d.kind == ShellFolderKind::Unsupported)
        return E_INVALIDARG;
    if (d.kind == ShellFolderKind::Virtual)
        return E_FAIL;
    // Only known folders that map to a CSIDL (a non-negative answer) follow the registry; the
    // others keep the layout's path.
    if (const int csidl = KnownFolderCsidl(folder); csidl >= 0)
        d.path = registeredFolder(csidl, d.path, environment());
    if (!files_->directoryExists(d.path))
        return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
    path = std::move(d.path);
    return S_OK;
}

} // namespace platform
