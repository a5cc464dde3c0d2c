#pragma once
// A dynamic library of the machine (LoadLibrary, GetProcAddress, FreeLibrary): the library file
// a Windows path names is loaded as a shared object of the host, and its entry points are found
// by name. Entry points of the shape Windows gives COM servers ("DllRegisterServer": no
// arguments, an HRESULT back) are called as plain C functions answering a 32-bit result.
//
// Loading runs the library's code inside this program, as LoadLibrary does on Windows. The engine
// never does that: it calls entry points through ConfinedLibraryCall.h, in a confined child.
#include "platform/machine/Machine.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

class MachineLibrary {
public:
    // LoadLibrary of a file of the machine (a relative path against the current folder). Null
    // with the last error: ERROR_MOD_NOT_FOUND when there is no such file (or a library it
    // needs is missing), ERROR_ACCESS_DENIED when it may not be read, ERROR_BAD_EXE_FORMAT when
    // it is no shared object of this computer, ERROR_PROC_NOT_FOUND when it needs a function
    // no loaded library has.
    static std::unique_ptr<MachineLibrary> load(Machine& machine, std::string_view windowsPath);
    ~MachineLibrary(); // FreeLibrary
    MachineLibrary(const MachineLibrary&) = delete;
    MachineLibrary& operator=(const MachineLibrary&) = delete;

    // GetProcAddress: the exported function of that name, or null with ERROR_PROC_NOT_FOUND.
    void* procAddress(const std::string& name) const;

private:
    explicit MachineLibrary(void* handle) : handle_(handle) {}
    void* handle_;
};

// The host path of the library file a Windows path names, when it is a shared object of this
// computer; nothing with the last error that load answers for it.
std::optional<std::string> LibraryHostPath(Machine& machine, std::string_view windowsPath);
// The Windows code of a loader failure, judged by the loader's text.
uint32_t LibraryLoadError(const char* loaderText);

// Calls an entry point without arguments that answers an HRESULT.
int32_t CallHResultEntryPoint(void* entryPoint);

} // namespace platform
