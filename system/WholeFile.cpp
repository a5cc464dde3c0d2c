#include "system/WholeFile.h"

#include "common/Exceptions.h"
#include "platform/errors/WinError.h"
#include "pluginfile/AtomicFileWriter.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <sys/stat.h>

using namespace platform;

namespace {

constexpr std::size_t kWriteBufferSize = 1 << 16;

[[noreturn]] void FailWithLastError(const std::string& fileName) {
    const uint32_t code = GetLastError();
    throw EInOutError(fileName, SysErrorMessage(code), static_cast<int>(code));
}

std::string HostPath(FileSystem* files, const std::string& fileName, Access access,
                     ResolveMode mode) {
    if (!files)
        return fileName;
    std::optional<std::string> host = files->resolve(fileName, access, mode);
    if (!host)
        FailWithLastError(fileName);
    return *host;
}

} // namespace

std::string ReadWholeFile(FileSystem* files, const std::string& fileName) {
    const std::string host = HostPath(files, fileName, Access::Read, ResolveMode::Existing);
    std::ifstream in(host, std::ios::binary);
    if (!in) {
        const int error = errno;
        throw EInOutError(fileName, std::strerror(error), error);
    }
    std::ostringstream content;
    content << in.rdbuf();
    if (in.bad()) {
        const int error = errno;
        throw EInOutError(fileName, std::strerror(error), error);
    }
    return std::move(content).str();
}

void WriteWholeFile(FileSystem* files, const std::string& fileName, std::string_view bytes) {
    const std::string host = HostPath(files, fileName, Access::Change, ResolveMode::ForCreate);
    if (files && files->directoryExists(fileName)) {
        SetLastError(ERROR_ACCESS_DENIED);
        FailWithLastError(fileName);
    }
    AtomicFileWriter writer(host, kWriteBufferSize);
    writer.Write(bytes);
    writer.Commit();
}

bool WholeFileExists(FileSystem* files, const std::string& fileName) {
    if (files)
        return files->fileExists(fileName);
    struct stat st {};
    return stat(fileName.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}
