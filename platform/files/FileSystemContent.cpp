// The whole-file operations of FileSystem: read a file's bytes, write a file as one step.
#include "platform/errors/WinError.h"
#include "platform/files/FileSystem.h"
#include "platform/files/HostFileCopy.h"
#include "platform/files/HostFileMetadata.h"
#include "platform/files/OpenForReading.h"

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

bool FileSystem::readFile(std::string_view path, std::string& bytes, uint64_t maxBytes) {
    const ReadableFile file = OpenForReading(*this, path);
    if (!file)
        return false;
    const int in = file.fd();
    bytes.clear();
    if (file.size() > maxBytes)
        return Fail(ERROR_FILE_TOO_LARGE);
    char buffer[65536];
    for (;;) {
        const ssize_t got = read(in, buffer, sizeof buffer);
        if (got == 0)
            break;
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return Fail(WinErrorFromErrno(errno));
        }
        bytes.append(buffer, static_cast<std::size_t>(got));
        if (bytes.size() > maxBytes) // it grew since it was opened
            return Fail(ERROR_FILE_TOO_LARGE);
    }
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
    std::optional<FILETIME> creation; // a replaced file keeps it, as on Windows
    if (target->exists) {
        struct stat st;
        if (stat(target->host.c_str(), &st) != 0)
            return Fail(WinErrorFromErrno(errno));
        // The new content replaces this name only: other hard links of the file (which may
        // lie outside the machine) keep the old content.
        const uint32_t existing = AttributesOf(target->host, st);
        if (!S_ISREG(st.st_mode) || (existing & FILE_ATTRIBUTE_READONLY))
            return Fail(ERROR_ACCESS_DENIED);
        attributes |= existing & ~FILE_ATTRIBUTE_NORMAL;
        FileTimes times;
        if (!ReadTimes(target->host, times))
            return false;
        creation = times.creation;
    }
    if (!WriteHostFile(target->host, bytes, attributes, creation))
        return false;
    forgetParentOf(target->host);
    return true;
}

} // namespace platform
