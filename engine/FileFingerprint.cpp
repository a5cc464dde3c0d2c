// The fingerprint by which plug-in lines recognise a program file by content: the SHA-1 of its
// first 4096 bytes followed by the SHA-1 of its last 4096 bytes (of the whole file when it is
// shorter). The file is opened once and both ends are read from that one descriptor; a failed
// read costs only its own half.
#include "engine/UMagicCleaner.h"
#include "platform/errors/WinError.h"
#include "platform/files/OpenForReading.h"
#include "system/SHA.h"

#include <cerrno>
#include <unistd.h>

namespace {

constexpr std::size_t kPartSize = 4096;

// The digest of up to `count` bytes from `offset`, or empty with the system's text for a failed
// read. A file that shrank since it was opened gives what is there.
std::string HashPart(int fd, std::size_t offset, std::size_t count, std::string& error) {
    char buffer[kPartSize];
    std::size_t got = 0;
    while (got < count) {
        const ssize_t n = pread(fd, buffer + got, count - got, static_cast<off_t>(offset + got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            error = platform::SysErrorMessage(platform::WinErrorFromErrno(errno));
            return {};
        }
        if (n == 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    return Sha1Hex(buffer, got);
}

} // namespace

std::string TMagicCleaner::FileFingerprint(const std::string& fileName, std::string& errorText) {
    const platform::ReadableFile file = platform::OpenForReading(FMachine.files(), fileName);
    if (!file) {
        errorText = platform::SysErrorMessage(platform::GetLastError());
        return {};
    }
    const std::size_t size = static_cast<std::size_t>(file.size());
    const std::size_t count = std::min(size, kPartSize);
    std::string headError, tailError;
    const std::string head = HashPart(file.fd(), 0, count, headError);
    const std::string tail =
        HashPart(file.fd(), size > kPartSize ? size - kPartSize : 0, count, tailError);
    if (headError.empty() && tailError.empty())
        errorText.clear();
    else if (headError == tailError)
        errorText = headError;
    else
        errorText = headError + "   " + tailError;
    return head + tail;
}
