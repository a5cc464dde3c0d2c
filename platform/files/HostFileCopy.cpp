#include "platform/files/HostFileCopy.h"

#include "platform/errors/WinError.h"
#include "platform/files/HostFileMetadata.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/fs.h>
#include <stdio.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

namespace platform {
namespace {

std::string TemporaryNameBeside(const std::string& target) {
    static std::atomic<unsigned> counter{0};
    const std::size_t slash = target.rfind('/');
    return target.substr(0, slash + 1) + ".tralvine-copy-" + std::to_string(getpid()) + "-" +
           std::to_string(counter++);
}

bool Fail(int err) {
    SetLastError(WinErrorFromErrno(err));
    return false;
}

// Closes a written file; false (with `err`) when the writing or the close failed.
bool CloseWritten(int fd, bool ok, int& err) {
    if (close(fd) != 0 && ok) {
        err = errno;
        return false;
    }
    return ok;
}

// The last step of a write through a temporary file: on success the attributes are set and the
// file takes the target's name (keeping an existing target unless `replace`); otherwise, or
// when a step fails, the temporary file is removed.
bool MoveIntoPlace(bool written, int err, const std::string& temporary, const std::string& target,
                   uint32_t attributes, bool replace) {
    if (!written) {
        unlink(temporary.c_str());
        return Fail(err);
    }
    if (!WriteAttributes(temporary, attributes & ~FILE_ATTRIBUTE_DIRECTORY)) {
        unlink(temporary.c_str());
        return false;
    }
    const int renamed = replace ? rename(temporary.c_str(), target.c_str())
                                : renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, target.c_str(),
                                            RENAME_NOREPLACE);
    if (renamed != 0) {
        err = errno;
        unlink(temporary.c_str());
        if (err != EEXIST)
            return Fail(err);
        SetLastError(ERROR_FILE_EXISTS);
        return false;
    }
    return true;
}

} // namespace

int OpenHostFileForReading(const std::string& hostPath) {
    // O_NOATIME is for the file's owner only; for other files the access time may move.
    // O_NONBLOCK: a FIFO opens at once instead of waiting for a writer.
    constexpr int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK;
    int fd = open(hostPath.c_str(), flags | O_NOATIME);
    if (fd < 0 && errno == EPERM)
        fd = open(hostPath.c_str(), flags);
    if (fd >= 0)
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

bool CopyHostFile(const std::string& source, const std::string& target, bool replace) {
    const int in = OpenHostFileForReading(source);
    if (in < 0)
        return Fail(errno);
    struct stat st {};
    const bool known = fstat(in, &st) == 0;
    if (!known || !S_ISREG(st.st_mode)) {
        // A FIFO, a device or a socket has no content to copy.
        const int err = known ? EACCES : errno;
        close(in);
        return Fail(err);
    }
    const uint32_t attributes = AttributesOf(source, st);

    const std::string temporary = TemporaryNameBeside(target);
    const int out = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                         (st.st_mode & 0777) | S_IWUSR);
    if (out < 0) {
        const int err = errno;
        close(in);
        return Fail(err);
    }
    const ContentCopy content = CopyHostFileContent(in, out);
    bool ok = content == ContentCopy::Cloned || content == ContentCopy::Copied;
    int err = errno;
    if (ok) {
        const timespec times[2] = {{0, UTIME_NOW}, st.st_mtim};
        ok = futimens(out, times) == 0;
        err = errno;
    }
    close(in);
    ok = CloseWritten(out, ok, err);
    // Attributes on the finished content: read-only clears the write bits.
    const uint32_t copied =
        (attributes & ~(FILE_ATTRIBUTE_NORMAL | FILE_ATTRIBUTE_DIRECTORY)) | FILE_ATTRIBUTE_ARCHIVE;
    return MoveIntoPlace(ok, err, temporary, target, copied, replace);
}

bool WriteHostFile(const std::string& target, std::string_view bytes, uint32_t attributes,
                   std::optional<FILETIME> creation) {
    const std::string temporary = TemporaryNameBeside(target);
    const int out = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (out < 0)
        return Fail(errno);
    bool ok = true;
    int err = 0;
    for (std::size_t done = 0; ok && done < bytes.size();) {
        const ssize_t put = write(out, bytes.data() + done, bytes.size() - done);
        if (put < 0 && errno == EINTR)
            continue;
        ok = put >= 0;
        err = errno;
        done += ok ? static_cast<std::size_t>(put) : 0;
    }
    if (ok && fsync(out) != 0) {
        ok = false;
        err = errno;
    }
    ok = CloseWritten(out, ok, err);
    // Before the attributes: a read-only file takes no extended attributes.
    if (ok && creation && !WriteTimes(temporary, creation, std::nullopt, std::nullopt)) {
        unlink(temporary.c_str());
        return false;
    }
    return MoveIntoPlace(ok, err, temporary, target, attributes, true);
}

void CopyUserExtendedAttributes(const std::string& from, const std::string& to) {
    char names[4096];
    const ssize_t length = llistxattr(from.c_str(), names, sizeof names);
    for (ssize_t at = 0; length > 0 && at < length;
         at += static_cast<ssize_t>(std::strlen(names + at)) + 1) {
        const char* name = names + at;
        if (std::strncmp(name, "user.", 5) != 0)
            continue;
        char value[4096];
        const ssize_t size = lgetxattr(from.c_str(), name, value, sizeof value);
        if (size >= 0)
            lsetxattr(to.c_str(), name, value, static_cast<size_t>(size), 0);
    }
}

ContentCopy CopyHostFileContent(int in, int out) {
    if (ioctl(out, FICLONE, in) == 0)
        return ContentCopy::Cloned;
    const auto failed = [] {
        return errno == ENOSPC || errno == EDQUOT || errno == EFBIG || errno == EROFS
                   ? ContentCopy::WriteFailed
                   : ContentCopy::ReadFailed;
    };
    for (;;) {
        const ssize_t copied = copy_file_range(in, nullptr, out, nullptr, 1 << 30, 0);
        if (copied == 0)
            return ContentCopy::Copied;
        if (copied > 0)
            continue;
        if (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP)
            break; // the kernel cannot copy between these files: copy by hand from here
        return failed();
    }
    std::vector<char> buffer(1 << 20);
    for (;;) {
        const ssize_t got = read(in, buffer.data(), buffer.size());
        if (got == 0)
            return ContentCopy::Copied;
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return ContentCopy::ReadFailed;
        }
        for (ssize_t done = 0; done < got;) {
            const ssize_t put = write(out, buffer.data() + done, static_cast<size_t>(got - done));
            if (put < 0) {
                if (errno == EINTR)
                    continue;
                return ContentCopy::WriteFailed;
            }
            done += put;
        }
    }
}

} // namespace platform
