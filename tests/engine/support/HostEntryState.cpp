/*
 * Reads one host entry's lstat data, its user.DOSATTRIB extended attribute and, for a regular
 * file, its whole content. SnapshotHostTree runs this on each entry under a folder and keys the
 * results by host path.
 */
#include "tests/engine/support/HostEntryState.h"

#include <fcntl.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace engine_testing {

bool SameTime(const timespec& a, const timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

std::optional<HostEntryState> ReadHostEntryState(const std::string& hostPath) {
    struct stat st;
    if (lstat(hostPath.c_str(), &st) != 0)
        return std::nullopt;
    HostEntryState state;
    state.device = st.st_dev;
    state.inode = st.st_ino;
    state.mode = st.st_mode;
    state.size = st.st_size;
    state.atime = st.st_atim;
    state.mtime = st.st_mtim;
    state.ctime = st.st_ctim;
    char attributes[64];
    // lgetxattr does not follow a link. A missing attribute, or one longer than 64 bytes, makes n
    // negative and leaves dosAttributes empty.
    const ssize_t n = lgetxattr(hostPath.c_str(), "user.DOSATTRIB", attributes, sizeof attributes);
    if (n > 0)
        state.dosAttributes.assign(attributes, static_cast<std::size_t>(n));
    if (S_ISREG(st.st_mode)) {
        // O_NOATIME stops the read from moving the access time recorded just above. If the open
        // fails, the entry is still returned, with empty content.
        const int fd = open(hostPath.c_str(), O_RDONLY | O_NOATIME);
        char buffer[4096];
        for (ssize_t got; fd >= 0 && (got = read(fd, buffer, sizeof buffer)) > 0;)
            state.content.append(buffer, static_cast<std::size_t>(got));
        if (fd >= 0)
            close(fd);
    }
    return state;
}

std::map<std::string, HostEntryState> SnapshotHostTree(const std::filesystem::path& root) {
    std::map<std::string, HostEntryState> entries;
    // By default the iterator does not descend through directory links. An entry that vanishes
    // before lstat gives nullopt and is skipped.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
        if (auto state = ReadHostEntryState(entry.path().string()))
            entries[entry.path().string()] = *state;
    return entries;
}

} // namespace engine_testing
