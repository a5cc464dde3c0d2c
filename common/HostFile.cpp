#include "common/HostFile.h"

#include "common/FileDescriptor.h"
#include "common/HugePages.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>

std::optional<std::string> ReadHostFileBytes(const std::filesystem::path& path) {
    // Opening never waits (a FIFO would wait for a writer); what is no regular file is refused.
    const FileDescriptor file(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    struct stat facts {};
    if (file.get() < 0 || fstat(file.get(), &facts) != 0 || !S_ISREG(facts.st_mode))
        return std::nullopt;
    fcntl(file.get(), F_SETFL, fcntl(file.get(), F_GETFL) & ~O_NONBLOCK);
    // One byte more than the file holds: the read that finds the end needs no room of its own,
    // so the string never grows (growing copies the whole file into fresh memory).
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(facts.st_size) + 1);
    AdviseHugePages(bytes.data(), bytes.capacity());
    bytes.resize(static_cast<std::size_t>(facts.st_size) + 1);
    std::size_t filled = 0;
    // A file that grows while it is read is read to its new end.
    for (;;) {
        if (filled == bytes.size())
            bytes.resize(bytes.size() + bytes.size() / 2 + 4096);
        const ssize_t got = read(file.get(), bytes.data() + filled, bytes.size() - filled);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return std::nullopt;
        if (got == 0)
            break;
        filled += static_cast<std::size_t>(got);
    }
    bytes.resize(filled);
    return bytes;
}
