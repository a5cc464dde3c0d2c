/*
 * Collects (device, inode) pairs of files held by other processes from three sources in order:
 * /proc/locks, then each process's fd directory, then its maps. VisitHolders feeds every pair to a
 * visitor, and a true answer ends the whole scan. Capture gathers all pairs into a set by always
 * answering false, while IsHeldByOtherProcess stops at the first match. Our own pid is skipped in
 * each source, and any source that cannot be opened is passed over.
 */
#include "platform/files/OpenFileSnapshot.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace platform {
namespace {

// Called with every held (device, inode); answering true stops the scan.
using HolderVisitor = std::function<bool(uint64_t device, uint64_t inode)>;

bool IsNumber(const char* text) {
    // An empty name is not a number, so only pid directories pass.
    if (!*text)
        return false;
    for (; *text; ++text)
        if (*text < '0' || *text > '9')
            return false;
    return true;
}

// "fd:01" (hexadecimal major:minor) and a decimal inode, as /proc/locks and maps write them.
bool ParseDevice(const char* text, uint64_t& device) {
    unsigned major = 0, minor = 0;
    // Both parts are hexadecimal, so "fd:01" is major 0xfd, minor 1.
    if (std::sscanf(text, "%x:%x", &major, &minor) != 2)
        return false;
    device = makedev(major, minor);
    return true;
}

bool VisitLocks(pid_t self, const HolderVisitor& visit) {
    FILE* locks = std::fopen("/proc/locks", "re");
    if (!locks)
        return false;
    char line[512];
    bool stopped = false;
    while (!stopped && std::fgets(line, sizeof line, locks)) {
        // "1: POSIX  ADVISORY  WRITE 1234 fd:01:5678 0 EOF", waiters with "->" after the number.
        char* save = nullptr;
        long pid = 0;
        // Each token without two colons is parsed into pid, so pid ends as the token just before
        // the device field, 1234 in the example. A waiter's "->" token parses as 0, but the number
        // follows it.
        for (char* token = strtok_r(line, " \t\n", &save); token;
             token = strtok_r(nullptr, " \t\n", &save)) {
            char* second = std::strchr(token, ':');
            if (second && (second = std::strchr(second + 1, ':'))) {
                uint64_t device;
                // The inode follows the second colon. A line with no such field visits nothing.
                if (pid != self && ParseDevice(token, device))
                    stopped = visit(device, std::strtoull(second + 1, nullptr, 10));
                break;
            }
            pid = std::strtol(token, nullptr, 10);
        }
    }
    std::fclose(locks);
    return stopped;
}

bool VisitDescriptors(int procFd, const char* pid, const HolderVisitor& visit) {
    const int fdDir =
        openat(procFd, (std::string(pid) + "/fd").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fdDir < 0)
        return false;
    DIR* dir = fdopendir(fdDir);
    if (!dir) {
        close(fdDir);
        return false;
    }
    bool stopped = false;
    while (!stopped) {
        dirent* entry = readdir(dir);
        if (!entry)
            break;
        struct stat st;
        // fstatat follows each descriptor to its target. Only regular files count, so pipes,
        // sockets and devices are skipped, and a descriptor closed in the meantime just fails the
        // stat.
        if (entry->d_name[0] != '.' && fstatat(fdDir, entry->d_name, &st, 0) == 0 &&
            S_ISREG(st.st_mode))
            stopped = visit(st.st_dev, st.st_ino);
    }
    closedir(dir);
    return stopped;
}

bool VisitMappings(int procFd, const char* pid, const HolderVisitor& visit) {
    const int fd = openat(procFd, (std::string(pid) + "/maps").c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    FILE* maps = fdopen(fd, "re");
    if (!maps) {
        close(fd);
        return false;
    }
    char line[4096];
    bool stopped = false;
    uint64_t lastDevice = 0, lastInode = 0;
    while (!stopped && std::fgets(line, sizeof line, maps)) {
        // "addr perms offset dev inode path"
        char device[32];
        unsigned long long inode = 0;
        uint64_t parsed;
        // Anonymous mappings carry inode 0 and are skipped.
        if (std::sscanf(line, "%*s %*s %*s %31s %llu", device, &inode) != 2 || inode == 0 ||
            !ParseDevice(device, parsed))
            continue;
        // Only consecutive duplicates are dropped, so a file mapped again further down is visited
        // again.
        if (parsed == lastDevice && inode == lastInode) // a library maps several ranges
            continue;
        lastDevice = parsed;
        lastInode = inode;
        stopped = visit(parsed, inode);
    }
    std::fclose(maps);
    return stopped;
}

void VisitHolders(const HolderVisitor& visit) {
    const pid_t self = getpid();
    // Locks are visited first, and a stop there skips the per-process scan.
    if (VisitLocks(self, visit))
        return;
    const int procFd = open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (procFd < 0)
        return;
    // The listing gets its own duplicate descriptor, because closedir closes that one while procFd
    // stays open for the openat calls.
    DIR* proc = fdopendir(dup(procFd));
    if (!proc) {
        close(procFd);
        return;
    }
    const std::string selfName = std::to_string(self);
    while (dirent* entry = readdir(proc)) {
        if (!IsNumber(entry->d_name) || selfName == entry->d_name)
            continue;
        if (VisitDescriptors(procFd, entry->d_name, visit) ||
            VisitMappings(procFd, entry->d_name, visit))
            break;
    }
    closedir(proc);
    close(procFd);
}

} // namespace

OpenFileSnapshot OpenFileSnapshot::Capture() {
    OpenFileSnapshot snapshot;
    VisitHolders([&](uint64_t device, uint64_t inode) {
        // Always answers false, so the scan visits every holder.
        snapshot.held_.emplace(device, inode);
        return false;
    });
    return snapshot;
}

bool OpenFileSnapshot::holds(dev_t device, ino_t inode) const {
    return held_.contains({static_cast<uint64_t>(device), static_cast<uint64_t>(inode)});
}

bool OpenFileSnapshot::IsHeldByOtherProcess(dev_t device, ino_t inode) {
    bool held = false;
    VisitHolders([&](uint64_t d, uint64_t i) {
        // Each visit overwrites held, so it ends true only when the scan stopped on a match.
        held = d == device && i == inode;
        return held;
    });
    return held;
}

} // namespace platform
