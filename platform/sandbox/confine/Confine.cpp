// tralvine-confine [--write DIR]... [--mark NAME=VALUE] [--error-fd N] -- PROGRAM [ARGUMENT]...
//
// Runs PROGRAM (a host path) in new user, mount, network, IPC and UTS namespaces, with every
// mount of the computer read-only and only the DIRs writable, then replaces itself by PROGRAM, so
// the program keeps this process: its id, its parent, its exit code and the signals sent to it
// are those of the process the caller started. Run by a freshly forked child: it is single-
// threaded, so it may read files and allocate while it sets up.
//
// Exit codes of its own: 125 when the namespaces or mounts cannot be set up (a line on standard
// error says why), 127 when PROGRAM cannot be run; with --error-fd the errno of that failure is
// written to descriptor N as an int first, and N closes when PROGRAM starts.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sched.h>
#include <sstream>
#include <string>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <vector>

namespace {

[[noreturn]] void Fail(const std::string& what) {
    std::fprintf(stderr, "tralvine-confine: %s: %s\n", what.c_str(), std::strerror(errno));
    _exit(125);
}

bool WriteFile(const char* path, const std::string& text) {
    const int fd = open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool written = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    close(fd);
    return written;
}

// A mount point of /proc/self/mountinfo, its octal escapes ("\040" for a blank) undone.
std::string Unescape(const std::string& field) {
    std::string path;
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size()) {
            path += static_cast<char>(std::strtol(field.substr(i + 1, 3).c_str(), nullptr, 8));
            i += 3;
        } else {
            path += field[i];
        }
    }
    return path;
}

std::vector<std::string> MountPoints() {
    std::vector<std::string> points;
    std::ifstream info("/proc/self/mountinfo");
    for (std::string line; std::getline(info, line);) {
        std::istringstream fields(line);
        std::string id, parent, device, root, point;
        if (fields >> id >> parent >> device >> root >> point)
            points.push_back(Unescape(point));
    }
    return points;
}

// The flags a remount in a user namespace must keep: the kernel refuses to drop them.
unsigned long LockedFlags(const std::string& point) {
    struct statvfs facts {};
    if (statvfs(point.c_str(), &facts) != 0)
        return 0;
    unsigned long flags = 0;
    if (facts.f_flag & ST_NOSUID)
        flags |= MS_NOSUID;
    if (facts.f_flag & ST_NODEV)
        flags |= MS_NODEV;
    if (facts.f_flag & ST_NOEXEC)
        flags |= MS_NOEXEC;
    if (facts.f_flag & ST_NOATIME)
        flags |= MS_NOATIME;
    if (facts.f_flag & ST_NODIRATIME)
        flags |= MS_NODIRATIME;
    if (facts.f_flag & ST_RELATIME)
        flags |= MS_RELATIME;
    return flags;
}

bool Remount(const std::string& point, bool readOnly) {
    return mount(nullptr, point.c_str(), nullptr,
                 MS_BIND | MS_REMOUNT | LockedFlags(point) | (readOnly ? MS_RDONLY : 0),
                 nullptr) == 0;
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> writable;
    int errorFd = -1;
    int first = 1;
    for (; first < argc; ++first) {
        const std::string word = argv[first];
        if (word == "--") {
            ++first;
            break;
        }
        if (word == "--write" && first + 1 < argc) {
            char* real = realpath(argv[++first], nullptr);
            if (!real)
                Fail(std::string("cannot find ") + argv[first]);
            writable.emplace_back(real);
            std::free(real);
        } else if (word == "--mark" && first + 1 < argc) {
            // The variable that makes the program and all it starts known as the machine's.
            const std::string mark = argv[++first];
            const std::size_t equals = mark.find('=');
            if (equals == std::string::npos)
                Fail("a mark needs NAME=VALUE");
            setenv(mark.substr(0, equals).c_str(), mark.substr(equals + 1).c_str(), 1);
        } else if (word == "--error-fd" && first + 1 < argc) {
            errorFd = std::atoi(argv[++first]);
        } else {
            std::fprintf(stderr, "tralvine-confine: unknown option %s\n", word.c_str());
            return 125;
        }
    }
    if (first >= argc) {
        std::fprintf(stderr, "usage: tralvine-confine [--write DIR]... -- PROGRAM [ARGUMENT]...\n");
        return 125;
    }

    char* folder = getcwd(nullptr, 0);
    const uid_t uid = getuid();
    const gid_t gid = getgid();
    if (unshare(CLONE_NEWUSER | CLONE_NEWNS | CLONE_NEWNET | CLONE_NEWIPC | CLONE_NEWUTS) != 0)
        Fail("cannot make namespaces");
    // The same user inside as outside, so files keep their owners and rights.
    if (!WriteFile("/proc/self/setgroups", "deny") ||
        !WriteFile("/proc/self/uid_map", std::to_string(uid) + " " + std::to_string(uid) + " 1") ||
        !WriteFile("/proc/self/gid_map", std::to_string(gid) + " " + std::to_string(gid) + " 1"))
        Fail("cannot map the user");
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        Fail("cannot make the mounts private");
    // Every mount read-only; one that cannot be reached (hidden below another) stays as it is,
    // the root may not.
    for (const std::string& point : MountPoints())
        if (!Remount(point, true) && point == "/")
            Fail("cannot make / read-only");
    for (const std::string& dir : writable)
        if (mount(dir.c_str(), dir.c_str(), nullptr, MS_BIND | MS_REC, nullptr) != 0 ||
            !Remount(dir, false))
            Fail("cannot make " + dir + " writable");
    // The current folder again, now through the writable mount where it lies in one.
    if (folder && chdir(folder) != 0)
        Fail(std::string("cannot enter ") + folder);
    std::free(folder);

    if (errorFd >= 0)
        fcntl(errorFd, F_SETFD, FD_CLOEXEC);
    execv(argv[first], argv + first);
    const int err = errno;
    if (errorFd >= 0)
        (void)!write(errorFd, &err, sizeof err);
    _exit(127);
}
