// The fingerprint by which plug-in lines recognise a program file by content: the SHA-1 of its
// first 4096 bytes followed by the SHA-1 of its last 4096 bytes (of the whole file when it is
// shorter). Each half opens the file on its own, so a file that vanishes between the two gives
// one digest and one error.
#include "engine/UMagicCleaner.h"
#include "platform/errors/WinError.h"
#include "system/SHA.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::size_t kPartSize = 4096;

// The digest of the head or the tail, or empty with the system's text for the failure.
std::string HashPart(platform::Machine& machine, const std::string& fileName, bool tail,
                     std::string& error) {
    const std::optional<std::string> host =
        machine.files().resolve(fileName, platform::Access::Read);
    if (!host) {
        error = platform::SysErrorMessage(platform::GetLastError());
        return {};
    }
    // Read-only, without locks: other programs may keep reading and writing the file.
    const int fd = open(host->c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        error = platform::SysErrorMessage(platform::WinErrorFromErrno(errno));
        return {};
    }
    struct stat facts {};
    uint32_t failure = platform::ERROR_SUCCESS;
    char buffer[kPartSize];
    std::size_t got = 0;
    if (fstat(fd, &facts) != 0) {
        failure = platform::WinErrorFromErrno(errno);
    } else if (S_ISDIR(facts.st_mode)) {
        failure = platform::ERROR_ACCESS_DENIED; // a folder does not open as a file
    } else {
        const std::size_t size = static_cast<std::size_t>(facts.st_size);
        const std::size_t count = std::min(size, kPartSize);
        const off_t offset = tail && size > kPartSize ? static_cast<off_t>(size - kPartSize) : 0;
        while (got < count) {
            const ssize_t n =
                pread(fd, buffer + got, count - got, offset + static_cast<off_t>(got));
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                failure = platform::WinErrorFromErrno(errno);
            if (n <= 0)
                break; // a file that shrank meanwhile gives what is there
            got += static_cast<std::size_t>(n);
        }
    }
    close(fd);
    if (failure != platform::ERROR_SUCCESS) {
        error = platform::SysErrorMessage(failure);
        return {};
    }
    return Sha1Hex(buffer, got);
}

} // namespace

std::string TMagicCleaner::FileFingerprint(const std::string& fileName, std::string& errorText) {
    std::string headError, tailError;
    const std::string head = HashPart(FMachine, fileName, false, headError);
    const std::string tail = HashPart(FMachine, fileName, true, tailError);
    if (headError.empty() && tailError.empty())
        errorText.clear();
    else if (headError == tailError)
        errorText = headError;
    else
        errorText = headError + "   " + tailError;
    return head + tail;
}
