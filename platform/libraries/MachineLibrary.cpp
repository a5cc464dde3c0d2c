#include "platform/libraries/MachineLibrary.h"

#include "platform/errors/WinError.h"

#include <cerrno>
#include <cstring>
#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// The ELF machine of this program: a library built for another processor is no library here.
#if defined(__x86_64__)
constexpr uint16_t kOwnElfMachine = EM_X86_64;
#elif defined(__aarch64__)
constexpr uint16_t kOwnElfMachine = EM_AARCH64;
#elif defined(__i386__)
constexpr uint16_t kOwnElfMachine = EM_386;
#else
constexpr uint16_t kOwnElfMachine = EM_NONE; // not checked
#endif

// The ELF identification, type and machine of a shared object built for this computer: anything
// else (an executable, a library for another processor, a Windows image, a text) is refused
// before dlopen sees it, which would answer with vaguer errors.
uint32_t CheckSharedObject(const std::string& hostPath) {
    const int fd = open(hostPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT || errno == ENOTDIR ? ERROR_MOD_NOT_FOUND : WinErrorFromErrno(errno);
    struct stat facts {};
    ElfW(Ehdr) header{};
    const bool regular = fstat(fd, &facts) == 0 && S_ISREG(facts.st_mode);
    const bool complete = regular && read(fd, &header, sizeof header) == sizeof header;
    close(fd);
    if (!regular)
        return ERROR_ACCESS_DENIED; // a folder, as LoadLibrary answers for one
    const bool sharedObject =
        complete && std::memcmp(header.e_ident, ELFMAG, SELFMAG) == 0 &&
        header.e_ident[EI_CLASS] == (sizeof(void*) == 8 ? ELFCLASS64 : ELFCLASS32) &&
        header.e_type == ET_DYN &&
        (kOwnElfMachine == EM_NONE || header.e_machine == kOwnElfMachine);
    return sharedObject ? ERROR_SUCCESS : ERROR_BAD_EXE_FORMAT;
}

} // namespace

// The Windows code for a dlopen failure, judged by the loader's text.
uint32_t LibraryLoadError(const char* text) {
    const std::string message = text ? text : "";
    if (message.find("cannot open shared object file") != std::string::npos)
        return ERROR_MOD_NOT_FOUND;
    if (message.find("undefined symbol") != std::string::npos)
        return ERROR_PROC_NOT_FOUND;
    return ERROR_BAD_EXE_FORMAT;
}

std::optional<std::string> LibraryHostPath(Machine& machine, std::string_view windowsPath) {
    std::optional<std::string> hostPath = machine.files().resolve(windowsPath, Access::Read);
    if (!hostPath) {
        const uint32_t error = GetLastError();
        SetLastError(error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND
                         ? ERROR_MOD_NOT_FOUND
                         : error);
        return std::nullopt;
    }
    if (const uint32_t error = CheckSharedObject(*hostPath)) {
        SetLastError(error);
        return std::nullopt;
    }
    return hostPath;
}

std::unique_ptr<MachineLibrary> MachineLibrary::load(Machine& machine,
                                                     std::string_view windowsPath) {
    const std::optional<std::string> hostPath = LibraryHostPath(machine, windowsPath);
    if (!hostPath)
        return nullptr;
    void* handle = dlopen(hostPath->c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        SetLastError(LibraryLoadError(dlerror()));
        return nullptr;
    }
    return std::unique_ptr<MachineLibrary>(new MachineLibrary(handle));
}

MachineLibrary::~MachineLibrary() {
    dlclose(handle_);
}

void* MachineLibrary::procAddress(const std::string& name) const {
    dlerror();
    void* address = dlsym(handle_, name.c_str());
    if (!address)
        SetLastError(ERROR_PROC_NOT_FOUND);
    return address;
}

int32_t CallHResultEntryPoint(void* entryPoint) {
    using HResultFunction = int32_t (*)();
    return reinterpret_cast<HResultFunction>(entryPoint)();
}

} // namespace platform
