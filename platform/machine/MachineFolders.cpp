// Special folders, known folders and paths of a machine, as the shell answers for them.
#include "platform/errors/WinError.h"
#include "platform/machine/Csidl.h"
#include "platform/machine/KnownFolders.h"
#include "platform/machine/Machine.h"

namespace platform {

int32_t Machine::getSpecialFolderLocation(int csidl, SpecialFolderInfo& info) {
    info = {};
    ShellFolderDescription d = DescribeShellFolder(layout_, shellVersion(), csidl);
    if (d.kind == ShellFolderKind::Unsupported)
        return E_INVALIDARG;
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
    const int csidl = csidlAndFlags & ~CSIDL_FLAG_MASK;
    ShellFolderDescription d = DescribeShellFolder(layout_, shellVersion(), csidl);
    if (d.kind == ShellFolderKind::Unsupported)
        return E_INVALIDARG;
    if (d.kind == ShellFolderKind::Virtual)
        return E_FAIL;
    path = d.path;
    if (csidlAndFlags & CSIDL_FLAG_DONT_VERIFY)
        return S_OK;
    if (files_->directoryExists(path))
        return S_OK;
    if (!(csidlAndFlags & CSIDL_FLAG_CREATE))
        return S_FALSE;
    if (!files_->forceDirectories(path))
        return HRESULT_FROM_WIN32(GetLastError());
    return S_OK;
}

bool Machine::knownFolderApiAvailable() const {
    return shellVersion().level >= ShellLevel::Vista;
}

int32_t Machine::getKnownFolderPath(const Guid& folder, std::string& path) {
    path.clear();
    if (!knownFolderApiAvailable())
        return HRESULT_FROM_WIN32(ERROR_PROC_NOT_FOUND);
    ShellFolderDescription d = DescribeKnownFolder(layout_, shellVersion(), folder);
    if (d.kind == ShellFolderKind::Unsupported)
        return E_INVALIDARG;
    if (d.kind == ShellFolderKind::Virtual)
        return E_FAIL;
    if (!files_->directoryExists(d.path))
        return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
    path = std::move(d.path);
    return S_OK;
}

} // namespace platform
