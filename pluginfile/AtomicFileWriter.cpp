// AtomicFileWriter: temporary file, fsync, rename.
#include "pluginfile/AtomicFileWriter.h"

#include "common/Exceptions.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string directoryOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    // Examples: /a/b gives /a, /b gives /, and b gives the current folder.
    return slash == 0 ? "/" : path.substr(0, slash);
}

// A symbolic link stays a link: the file it points to is replaced.
std::string resolveLink(const std::string& path) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
        return path;
    // realpath follows the whole chain of links, so the temporary file and the rename land beside
    // the final target.
    char* resolved = realpath(path.c_str(), nullptr);
    if (resolved == nullptr)
        return path;
    std::string out(resolved);
    std::free(resolved);
    return out;
}

} // namespace

AtomicFileWriter::AtomicFileWriter(std::string target, std::size_t bufferSize)
    : target_(std::move(target)), bufferSize_(bufferSize > 0 ? bufferSize : 65536) {
    realPath_ = resolveLink(target_);
    std::random_device entropy;
    std::mt19937 rng(entropy());
    // Up to 100 random names are tried; only a clash (EEXIST) leads to another try, and any other
    // error ends the loop.
    for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
        tempPath_ = realPath_ + ".tmp~" + std::to_string(rng() % 1000000000u);
        fd_ = open(tempPath_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd_ < 0 && errno != EEXIST)
            break;
    }
    if (fd_ < 0) {
        const int error = errno;
        // Cleared so the destructor does not unlink a name that may belong to another file.
        tempPath_.clear();
        fail(error);
    }
    struct stat st;
    if (stat(realPath_.c_str(), &st) == 0 && S_ISREG(st.st_mode))
        fchmod(fd_, st.st_mode & 07777); // best effort: the content matters more than the mode
    buffer_.reserve(bufferSize_);
}

AtomicFileWriter::~AtomicFileWriter() {
    if (fd_ >= 0)
        close(fd_);
    // Without a Commit the temporary file is removed and the target stays as it was.
    if (!tempPath_.empty())
        unlink(tempPath_.c_str());
}

void AtomicFileWriter::fail(int error) {
    // Errors name the target, not the temporary file.
    throw EInOutError(target_, std::strerror(error), error);
}

void AtomicFileWriter::Write(std::string_view bytes) {
    // Example with 65536 bytes: 60000 buffered plus 10000 new would exceed it, so the 60000 are
    // written first and the 10000 buffered. A write of 65536 or more bypasses the buffer.
    if (buffer_.size() + bytes.size() > bufferSize_)
        flushBuffer();
    if (bytes.size() >= bufferSize_)
        writeAll(bytes);
    else
        buffer_.append(bytes);
}

void AtomicFileWriter::flushBuffer() {
    writeAll(buffer_);
    buffer_.clear();
}

void AtomicFileWriter::writeAll(std::string_view bytes) {
    // Short writes continue from where they stopped, and EINTR retries.
    while (!bytes.empty()) {
        const ssize_t written = write(fd_, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            fail(errno);
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

void AtomicFileWriter::Commit() {
    flushBuffer();
    if (fsync(fd_) != 0)
        fail(errno);
    const int fd = fd_;
    // fd_ is cleared before close so the destructor never closes it a second time, even when close
    // fails.
    fd_ = -1;
    if (close(fd) != 0)
        fail(errno);
    if (rename(tempPath_.c_str(), realPath_.c_str()) != 0)
        fail(errno);
    // Cleared after the rename so the destructor does not unlink the file that now has the
    // target's name.
    tempPath_.clear();
    // Make the rename itself durable; a failure here leaves a complete file either way.
    const int dir = open(directoryOf(realPath_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        fsync(dir);
        close(dir);
    }
}
