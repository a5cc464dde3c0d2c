#include "platform/snapshot/MachineSnapshot.h"

#include "platform/files/FileTimesFromStatx.h"
#include "platform/machine/Machine.h"
#include "platform/machine/RegistryPaths.h"
#include "platform/registry/RegistryDump.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <stdexcept>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

constexpr unsigned kStatxFacts =
    STATX_TYPE | STATX_MODE | STATX_SIZE | STATX_MTIME | STATX_CTIME | STATX_BTIME;

struct FileDescriptor {
    int fd = -1;
    explicit FileDescriptor(int value) : fd(value) {}
    ~FileDescriptor() {
        if (fd >= 0)
            close(fd);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
};

FileEntry EntryOf(int parentFd, const char* name, const std::string& hostPath,
                  const struct statx& sx) {
    FileEntry entry;
    entry.hostPath = hostPath;
    entry.hostChangeNs =
        static_cast<int64_t>(sx.stx_ctime.tv_sec) * 1'000'000'000 + sx.stx_ctime.tv_nsec;
    struct stat st {};
    st.st_mode = sx.stx_mode;
    entry.attributes = AttributesOf(hostPath, st);
    if (S_ISLNK(sx.stx_mode)) {
        entry.kind = FileEntryKind::Link;
        char target[4096];
        const ssize_t length = readlinkat(parentFd, name, target, sizeof target);
        if (length > 0)
            entry.linkTarget.assign(target, static_cast<size_t>(length));
        return entry;
    }
    entry.kind = S_ISDIR(sx.stx_mode) ? FileEntryKind::Folder : FileEntryKind::File;
    if (entry.kind == FileEntryKind::File)
        entry.size = sx.stx_size;
    const FileTimes times = TimesFromStatx(hostPath, sx);
    entry.creation = times.creation;
    entry.lastWrite = entry.kind == FileEntryKind::File ? times.lastWrite : 0;
    return entry;
}

// Walks one folder (already open as `folderFd`) depth first; links are entries, never followed.
void WalkFolder(int folderFd, const std::string& hostFolder, const std::string& windowsFolder,
                std::map<std::string, FileEntry>& files) {
    DIR* dir = fdopendir(dup(folderFd));
    if (!dir)
        throw std::runtime_error("cannot read " + hostFolder + ": " + std::strerror(errno));
    struct Closer {
        DIR* dir;
        ~Closer() { closedir(dir); }
    } closer{dir};
    while (dirent* item = readdir(dir)) {
        const char* name = item->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
            continue;
        struct statx sx;
        if (statx(folderFd, name, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, kStatxFacts, &sx) != 0)
            continue; // gone since it was listed
        const std::string hostPath = hostFolder + "/" + name;
        const std::string windowsPath = windowsFolder + "\\" + name;
        FileEntry& entry = files[windowsPath] = EntryOf(folderFd, name, hostPath, sx);
        if (entry.kind != FileEntryKind::Folder)
            continue;
        FileDescriptor child(
            openat(folderFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (child.fd >= 0)
            WalkFolder(child.fd, hostPath, windowsPath, files);
    }
}

void ReadDrives(Machine& machine, MachineSnapshot& snapshot) {
    const DriveMap& drives = machine.files().drives();
    for (char letter : drives.letters()) {
        const std::string& root = *drives.hostRoot(letter);
        FileDescriptor rootFd(open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (rootFd.fd < 0)
            throw std::runtime_error("cannot open drive " + std::string(1, letter) + ": " + root);
        WalkFolder(rootFd.fd, root, std::string(1, letter) + ":", snapshot.files);
    }
}

void ReadRegistry(Machine& machine, MachineSnapshot& snapshot) {
    RegistryDumpVisitor visitor;
    visitor.key = [&](std::string_view path) { snapshot.registryKeys.emplace(path); };
    visitor.value = [&](std::string_view key, std::string_view name, uint32_t type,
                        std::string_view data) {
        snapshot.registryValues[{std::string(key), std::string(name)}] =
            RegistryValueEntry{type, std::string(data)};
    };
    DumpRegistry((machine.folder() / "registry.db").string(), visitor);
}

// A value's text for the service facts: strings without their terminating null, numbers in
// decimal, anything else as its length.
std::string ValueText(const RegistryValueEntry& value) {
    if (value.type == 4 && value.data.size() == 4) {
        uint32_t number;
        std::memcpy(&number, value.data.data(), 4);
        return std::to_string(number);
    }
    if (value.type == 1 || value.type == 2) {
        std::string text;
        for (size_t i = 0; i + 1 < value.data.size(); i += 2) {
            const auto unit =
                static_cast<uint16_t>(static_cast<unsigned char>(value.data[i]) |
                                      static_cast<unsigned char>(value.data[i + 1]) << 8);
            if (unit == 0)
                break;
            text += unit < 0x80 ? static_cast<char>(unit) : '?';
        }
        return text;
    }
    return std::to_string(value.data.size()) + " bytes";
}

// A service is a direct subkey of the Services key with a Type value; its configuration is the
// values the service manager reads.
void ReadServices(MachineSnapshot& snapshot) {
    const std::string servicesKey = std::string("HKEY_LOCAL_MACHINE\\") + regpath::kServices + "\\";
    static constexpr const char* kConfiguration[] = {
        "Type", "Start", "ErrorControl", "ImagePath", "DisplayName", "ObjectName", "DeleteFlag"};
    for (auto it = snapshot.registryValues.lower_bound({servicesKey, ""});
         it != snapshot.registryValues.end() && it->first.first.starts_with(servicesKey); ++it) {
        const std::string_view rest = std::string_view(it->first.first).substr(servicesKey.size());
        if (rest.empty() || rest.find('\\') != std::string_view::npos)
            continue;
        for (const char* fact : kConfiguration)
            if (strcasecmp(it->first.second.c_str(), fact) == 0)
                snapshot.services[std::string(rest)].facts[fact] = ValueText(it->second);
    }
    for (auto it = snapshot.services.begin(); it != snapshot.services.end();)
        it = it->second.facts.count("Type") ? std::next(it) : snapshot.services.erase(it);
}

// The host's processes whose executable lies on one of the machine's drives.
void ReadProcesses(Machine& machine, MachineSnapshot& snapshot) {
    DIR* proc = opendir("/proc");
    if (!proc)
        return;
    const DriveMap& drives = machine.files().drives();
    while (dirent* item = readdir(proc)) {
        char* end = nullptr;
        const unsigned long pid = std::strtoul(item->d_name, &end, 10);
        if (!end || *end || pid == 0)
            continue;
        char target[4096];
        const std::string link = std::string("/proc/") + item->d_name + "/exe";
        const ssize_t length = readlink(link.c_str(), target, sizeof target);
        if (length <= 0)
            continue;
        const std::string exe(target, static_cast<size_t>(length));
        const std::optional<char> letter = drives.driveOf(exe);
        if (!letter)
            continue;
        std::string windows =
            std::string(1, *letter) + ":" + exe.substr(drives.hostRoot(*letter)->size());
        for (char& c : windows)
            if (c == '/')
                c = '\\';
        snapshot.processes[static_cast<uint32_t>(pid)] = ProcessEntry{windows};
    }
    closedir(proc);
}

} // namespace

MachineSnapshot TakeSnapshot(Machine& machine) {
    MachineSnapshot snapshot;
    ReadDrives(machine, snapshot);
    ReadRegistry(machine, snapshot);
    ReadServices(snapshot);
    ReadProcesses(machine, snapshot);
    return snapshot;
}

} // namespace platform
