#pragma once
// Opening a file of the machine for reading in one step: the file is found and opened by one
// openat2 beneath its drive's root, so the descriptor is the object the containment check
// passed (no link swapped in between finding the file and opening it can lead out of the
// machine), and the common case costs one path walk instead of two.
#include <cstdint>
#include <string_view>

namespace platform {

class FileSystem;

// A file of the machine open for reading; the descriptor closes with the object.
class ReadableFile {
public:
    ReadableFile() = default;
    ReadableFile(int fd, uint64_t size) : fd_(fd), size_(size) {}
    ~ReadableFile();
    ReadableFile(ReadableFile&& other) noexcept;
    ReadableFile& operator=(ReadableFile&& other) noexcept;
    ReadableFile(const ReadableFile&) = delete;
    ReadableFile& operator=(const ReadableFile&) = delete;

    explicit operator bool() const { return fd_ >= 0; }
    int fd() const { return fd_; }
    uint64_t size() const { return size_; } // when it was opened

private:
    int fd_ = -1;
    uint64_t size_ = 0;
};

// CreateFile(GENERIC_READ, OPEN_EXISTING) on the machine. Names resolve as FileSystem::resolve
// finds them (in any case, links followed while they stay in the machine's drives). An empty
// object with the last error set: the path errors of FileSystem::resolve (ERROR_ACCESS_DENIED
// for a link out of the machine), ERROR_ACCESS_DENIED for a folder, for anything else that is
// no regular file (a FIFO, a device, a socket: refused at once, never waited on) and for a file
// the host does not let this process read.
ReadableFile OpenForReading(FileSystem& files, std::string_view path);

} // namespace platform
