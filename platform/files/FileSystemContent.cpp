// The whole-file operations of FileSystem: read a file's bytes, write a file as one step.
#include "platform/errors/WinError.h"
#include "platform/files/FileSystem.h"
#include "platform/files/HostFileCopy.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

bool Fail(uint32_t error) {
    SetLastError(error);
    return false;
}

} // namespace

bool FileSystem::readFile(std::string_view path, std::string& bytes) {
    auto host = resolve(path, Access::Read);
    if (!host)
        return false;
    const int in = OpenHostFileForReading(*host);
    if (in < 0)
        return Fail(WinErrorFromErrno(errno));
    struct stat st;
    if (fstat(in, &st) != 0 || S_ISDIR(st.st_mode)) {
        const int err = S_ISDIR(st.st_mode) ? EACCES : errno;
        close(in);
        return Fail(WinErrorFromErrno(err));
    }
    bytes.clear();
    char buffer[65536];
    for (;;) {
        const ssize_t got = read(in, buffer, sizeof buffer);
        if (got == 0)
            break;
        if (got < 0) {
            if (errno == EINTR)
                continue;
            const int err = errno;
            close(in);
            return Fail(WinErrorFromErrno(err));
        }
        bytes.append(buffer, static_cast<std::size_t>(got));
    }
    close(in);
    return true;
}

bool FileSystem::writeFile(std::string_view path, std::string_view bytes) {
    WindowsPath parsed;
    if (!parse(path, parsed))
        return false;
    auto target = resolveParsed(parsed, ResolveMode::ForCreate, FinalLink::Follow);
    if (!target)
        return false;
    if (parsed.isRoot() || !mayChange(parsed, target->host))
        return Fail(ERROR_ACCESS_DENIED);
    uint32_t attributes = FILE_ATTRIBUTE_ARCHIVE;
    if (target->exists) {
        struct stat st;
        if (stat(target->host.c_str(), &st) != 0)
            return Fail(WinErrorFromErrno(errno));
        // The new content replaces this name only: other hard links of the file (which may
        // lie outside the machine) keep the old content.
        const uint32_t existing = AttributesOf(target->host, st);
        if (S_ISDIR(st.st_mode) || (existing & FILE_ATTRIBUTE_READONLY))
            return Fail(ERROR_ACCESS_DENIED);
        attributes |= existing & ~FILE_ATTRIBUTE_NORMAL;
    }
    if (!WriteHostFile(target->host, bytes, attributes))
        return false;
    forgetParentOf(target->host);
    return true;
}

} // namespace platform
