/*
 * Reads, writes and tests whole files either through a given FileSystem, whose failures are taken
 * from GetLastError, or directly on the host with stat, streams and AtomicFileWriter, where read
 * failures are taken from errno. The read and write failures handled here throw EInOutError with
 * the file name, a message and the code.
 */
#include "system/WholeFile.h"

#include "common/Exceptions.h"
#include "platform/errors/WinError.h"
#include "pluginfile/AtomicFileWriter.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

using namespace platform;

namespace {

// Buffer size for host writes through AtomicFileWriter: 64 KiB.
constexpr std::size_t kWriteBufferSize = 1 << 16;

// The code is read before the message is built, since later system calls may overwrite it.
[[noreturn]] void FailWithLastError(const std::string& fileName) {
    const uint32_t code = GetLastError();
    throw EInOutError(fileName, SysErrorMessage(code), static_cast<int>(code));
}

[[noreturn]] void FailWithErrno(const std::string& fileName) {
    const int error = errno;
    throw EInOutError(fileName, std::strerror(error), error);
}

} // namespace

std::string ReadWholeFile(FileSystem* files, const std::string& fileName) {
    std::string bytes;
    if (files) {
        if (!files->readFile(fileName, bytes))
            FailWithLastError(fileName);
        return bytes;
    }
    // A FIFO or a device would be waited on or read without end: only regular files are read.
    struct stat st {};
    // A failed stat is not an error here; the stream open below then reports the errno.
    if (stat(fileName.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
        throw EInOutError(fileName, "not a regular file", EINVAL);
    std::ifstream in(fileName, std::ios::binary);
    if (!in)
        FailWithErrno(fileName);
    std::ostringstream content;
    content << in.rdbuf();
    // Only bad() counts as failure, so an empty file reads as an empty string.
    if (in.bad())
        FailWithErrno(fileName);
    return std::move(content).str();
}

void WriteWholeFile(FileSystem* files, const std::string& fileName, std::string_view bytes) {
    if (files) {
        if (!files->writeFile(fileName, bytes))
            FailWithLastError(fileName);
        return;
    }
    // The target is replaced only at Commit, after all bytes are written.
    AtomicFileWriter writer(fileName, kWriteBufferSize);
    writer.Write(bytes);
    writer.Commit();
}

bool WholeFileExists(FileSystem* files, const std::string& fileName) {
    if (files)
        return files->fileExists(fileName);
    struct stat st {};
    // Folders and other non-regular entries count as absent.
    return stat(fileName.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}
