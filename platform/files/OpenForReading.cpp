#include "platform/files/OpenForReading.h"

#include "platform/errors/WinError.h"
#include "platform/files/BeneathOpen.h"
#include "platform/files/FileSystem.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace platform {
namespace {

// Read-only and without locks: other programs may keep reading and writing the file. Opening
// never waits: a FIFO would wait for a writer, and is refused once it is open.
constexpr int kReadFlags = O_RDONLY | O_NOCTTY | O_NONBLOCK;

// O_NOATIME keeps the access time where it was, but is granted for the file's owner only.
template <typename Open> int OpenKeepingAccessTime(Open open) {
    const int fd = open(kReadFlags | O_NOATIME);
    return fd < 0 && errno == EPERM ? open(kReadFlags) : fd;
}

ReadableFile Fail(uint32_t error) {
    SetLastError(error);
    return {};
}

} // namespace

ReadableFile::~ReadableFile() {
    if (fd_ >= 0)
        close(fd_);
}

ReadableFile::ReadableFile(ReadableFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), size_(other.size_) {}

ReadableFile& ReadableFile::operator=(ReadableFile&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0)
            close(fd_);
        fd_ = std::exchange(other.fd_, -1);
        size_ = other.size_;
    }
    return *this;
}

ReadableFile OpenForReading(FileSystem& files, std::string_view path) {
    const std::optional<WindowsPath> parsed = files.fullPath(path);
    if (!parsed)
        return {};
    const DriveMap& drives = files.drives();
    int fd = -1;
    // The common case: the names as written, which the kernel keeps beneath the drive's root.
    if (const std::string* root = drives.hostRoot(parsed->drive)) {
        const std::string relative = RelativeOfNames(parsed->components);
        fd = OpenKeepingAccessTime(
            [&](int flags) { return OpenBeneathRoot(*root, relative.c_str(), flags); });
    }
    if (fd < 0) {
        // Names in another case, links into other drives and every failure: the resolver finds
        // the file or the Windows error, and the file it found opens beneath its drive's root.
        const std::optional<std::string> host = files.resolve(path, Access::Read);
        if (!host)
            return {};
        fd = OpenKeepingAccessTime(
            [&](int flags) { return OpenBeneathDrive(drives, *host, flags); });
        if (fd < 0) // EXDEV: a link swapped in since, leading out of the drive
            return Fail(errno == EXDEV ? ERROR_ACCESS_DENIED : WinErrorFromErrno(errno));
    }
    struct stat facts {};
    const bool known = fstat(fd, &facts) == 0;
    if (!known || !S_ISREG(facts.st_mode)) {
        // A folder, a FIFO, a device or a socket does not open as a file.
        const uint32_t error = known ? ERROR_ACCESS_DENIED : WinErrorFromErrno(errno);
        close(fd);
        return Fail(error);
    }
    // Reads of a regular file block as they always do.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return ReadableFile(fd, static_cast<uint64_t>(facts.st_size));
}

} // namespace platform
