#include "platform/snapshot/MachineSnapshot.h"

#include "common/FileDescriptor.h"
#include "platform/files/StoredFileFacts.h"
#include "platform/machine/Machine.h"
#include "platform/machine/RegistryPaths.h"
#include "platform/processes/MachineProcesses.h"
#include "platform/registry/RegistryDump.h"
#include "platform/services/ServiceManager.h"
#include "platform/services/ServiceStateName.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <future>
#include <stdexcept>
#include <string_view>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace platform {
namespace {

constexpr unsigned kStatxFacts =
    STATX_TYPE | STATX_MODE | STATX_SIZE | STATX_MTIME | STATX_CTIME | STATX_BTIME;

FILETIME FileTimeOf(const statx_timestamp& t) {
    return FileTimeFromTimespec(timespec{static_cast<time_t>(t.tv_sec), t.tv_nsec});
}

FileEntry EntryOf(int parentFd, const char* name, const std::string& hostPath,
                  const struct statx& sx) {
    FileEntry entry;
    entry.hostPath = hostPath;
    entry.hostChangeNs =
        static_cast<int64_t>(sx.stx_ctime.tv_sec) * 1'000'000'000 + sx.stx_ctime.tv_nsec;
    if (S_ISLNK(sx.stx_mode)) {
        entry.kind = FileEntryKind::Link;
        entry.attributes = FILE_ATTRIBUTE_REPARSE_POINT;
        char target[4096];
        const ssize_t length = readlinkat(parentFd, name, target, sizeof target);
        if (length > 0)
            entry.linkTarget.assign(target, static_cast<size_t>(length));
        return entry;
    }
    // Attribute bits and a set creation time in one listing relative to the open folder.
    const StoredFileFacts stored = ReadStoredFileFactsAt(parentFd, name, hostPath);
    struct stat st {};
    st.st_mode = sx.stx_mode;
    entry.attributes = AttributesFromStored(st, stored.attributes);
    entry.kind = S_ISDIR(sx.stx_mode) ? FileEntryKind::Folder : FileEntryKind::File;
    if (entry.kind == FileEntryKind::File)
        entry.size = sx.stx_size;
    // A set creation time wins over the birth time, as ReadTimes answers.
    const FILETIME lastWrite = FileTimeOf(sx.stx_mtime);
    entry.creation = stored.creation               ? *stored.creation
                     : (sx.stx_mask & STATX_BTIME) ? FileTimeOf(sx.stx_btime)
                                                   : lastWrite;
    entry.lastWrite = entry.kind == FileEntryKind::File ? lastWrite : 0;
    return entry;
}

// Calls `visit` with the name of every entry of an open folder but "." and "..". Raises
// std::runtime_error naming `what` when the folder cannot be read.
template <typename Visit>
void ForEachEntryName(int folderFd, const std::string& what, Visit visit) {
    DIR* dir = fdopendir(dup(folderFd));
    if (!dir)
        throw std::runtime_error("cannot read " + what + ": " + std::strerror(errno));
    struct Closer {
        DIR* dir;
        ~Closer() { closedir(dir); }
    } closer{dir};
    while (dirent* item = readdir(dir))
        if (std::strcmp(item->d_name, ".") != 0 && std::strcmp(item->d_name, "..") != 0)
            visit(static_cast<const char*>(item->d_name));
}

// Walks one folder (already open as `folderFd`) depth first; links are entries, never followed.
void WalkFolder(int folderFd, const std::string& hostFolder, const std::string& windowsFolder,
                std::map<std::string, FileEntry>& files) {
    ForEachEntryName(folderFd, hostFolder, [&](const char* name) {
        struct statx sx;
        if (statx(folderFd, name, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, kStatxFacts, &sx) != 0)
            return; // gone since it was listed
        const std::string hostPath = hostFolder + "/" + name;
        const std::string windowsPath = windowsFolder + "\\" + name;
        FileEntry& entry = files[windowsPath] = EntryOf(folderFd, name, hostPath, sx);
        if (entry.kind != FileEntryKind::Folder)
            return;
        FileDescriptor child(
            openat(folderFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (child.get() >= 0)
            WalkFolder(child.get(), hostPath, windowsPath, files);
    });
}

void ReadDrives(Machine& machine, MachineSnapshot& snapshot) {
    const DriveMap& drives = machine.files().drives();
    for (char letter : drives.letters()) {
        const std::string& root = *drives.hostRoot(letter);
        FileDescriptor rootFd(open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (rootFd.get() < 0)
            throw std::runtime_error("cannot open drive " + std::string(1, letter) + ": " + root);
        WalkFolder(rootFd.get(), root, std::string(1, letter) + ":", snapshot.files);
    }
}

// An overlay's whiteout: the mark in the upper folder of a name the overlay removed.
bool IsWhiteout(const struct statx& sx) {
    return S_ISCHR(sx.stx_mode) && sx.stx_rdev_major == 0 && sx.stx_rdev_minor == 0;
}

// A folder of the upper folder that replaces the lower one whole (the run removed the folder
// and made it anew): nothing of the lower folder shows through it.
bool IsOpaque(int folderFd) {
    char value[2];
    const std::string self = "/proc/self/fd/" + std::to_string(folderFd);
    for (const char* name : {"user.overlay.opaque", "trusted.overlay.opaque"})
        if (getxattr(self.c_str(), name, value, sizeof value) > 0 && value[0] == 'y')
            return true;
    return false;
}

FileDescriptor OpenFolderAt(int parentFd, const char* name) {
    return FileDescriptor(openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

// The entry `name` of an open folder and, for a folder, everything below it.
void ReadEntryTree(int parentFd, const char* name, const std::string& hostFolder,
                   const std::string& windowsFolder, std::map<std::string, FileEntry>& files) {
    struct statx sx;
    if (parentFd < 0 ||
        statx(parentFd, name, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, kStatxFacts, &sx) != 0)
        return;
    const std::string hostPath = hostFolder + "/" + name;
    const std::string windowsPath = windowsFolder + "\\" + name;
    FileEntry& entry = files[windowsPath] = EntryOf(parentFd, name, hostPath, sx);
    if (entry.kind != FileEntryKind::Folder)
        return;
    FileDescriptor child = OpenFolderAt(parentFd, name);
    if (child.get() >= 0)
        WalkFolder(child.get(), hostPath, windowsPath, files);
}

// The overlay folders at one place of a drive: upper, lower (may be missing) and merged.
struct OverlayFolders {
    int upper;
    int lower;
    int merged;
    std::string lowerHost;
    std::string mergedHost;
    std::string windows;
};

void ReadOverlayFolder(const OverlayFolders& at, MachineSnapshot& before, MachineSnapshot& after) {
    ForEachEntryName(at.upper, "the overlay's folder for " + at.windows, [&](const char* name) {
        struct statx sx;
        if (statx(at.upper, name, AT_SYMLINK_NOFOLLOW, STATX_TYPE | STATX_MODE, &sx) != 0)
            return;
        const std::string windowsPath = at.windows + "\\" + name;
        // Removed: whatever the lower folder held there.
        if (IsWhiteout(sx)) {
            ReadEntryTree(at.lower, name, at.lowerHost, at.windows, before.files);
            return;
        }
        FileDescriptor upper =
            S_ISDIR(sx.stx_mode) ? OpenFolderAt(at.upper, name) : FileDescriptor(-1);
        if (upper.get() < 0 || IsOpaque(upper.get())) {
            // Made, changed or replaced whole: the lower entry (and all below it) against the
            // merged one (and all below it).
            ReadEntryTree(at.lower, name, at.lowerHost, at.windows, before.files);
            ReadEntryTree(at.merged, name, at.mergedHost, at.windows, after.files);
            return;
        }
        // A folder the overlay holds for changes below it: the folder itself, then its entries.
        struct statx entry;
        if (at.lower >= 0 &&
            statx(at.lower, name, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, kStatxFacts, &entry) == 0)
            before.files[windowsPath] = EntryOf(at.lower, name, at.lowerHost + "/" + name, entry);
        if (statx(at.merged, name, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, kStatxFacts, &entry) == 0)
            after.files[windowsPath] = EntryOf(at.merged, name, at.mergedHost + "/" + name, entry);
        FileDescriptor lower = OpenFolderAt(at.lower, name);
        FileDescriptor merged = OpenFolderAt(at.merged, name);
        if (merged.get() < 0)
            return;
        ReadOverlayFolder({upper.get(), lower.get(), merged.get(), at.lowerHost + "/" + name,
                           at.mergedHost + "/" + name, windowsPath},
                          before, after);
    });
}

void ReadRegistryDatabase(const std::string& databasePath, MachineSnapshot& snapshot) {
    RegistryDumpVisitor visitor;
    visitor.key = [&](std::string_view path) { snapshot.registryKeys.emplace(path); };
    visitor.value = [&](std::string_view key, std::string_view name, uint32_t type,
                        std::string_view data) {
        snapshot.registryValues[{std::string(key), std::string(name)}] =
            RegistryValueEntry{type, std::string(data)};
    };
    DumpRegistry(databasePath, visitor);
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

// The machine's running processes, as a plug-in's process actions see them.
void ReadProcesses(Machine& machine, MachineSnapshot& snapshot) {
    std::vector<MachineProcess> processes;
    if (!ListMachineProcesses(machine.files().drives(), processes))
        throw std::runtime_error("cannot read the host's process table");
    for (MachineProcess& process : processes)
        snapshot.processes[process.id] = ProcessEntry{std::move(process.path)};
}

void ApplyServiceStates(const ServiceStates& states, MachineSnapshot& snapshot) {
    for (const auto& [name, state] : states)
        if (auto found = snapshot.services.find(name); found != snapshot.services.end())
            found->second.facts["state"] = state;
}

} // namespace

// Each service's run state as its manager answers it (the manager also notices a service whose
// program has ended). A machine whose manager has never run gets the states Windows has after
// boot here, so a first use during a run does not read as a change.
ServiceStates ReadServiceStates(Machine& machine) {
    auto manager = ServiceControlManager::open(machine, "", SC_MANAGER_ENUMERATE_SERVICE,
                                               ServiceRights::Administrator);
    std::vector<EnumServiceStatus> services;
    if (!manager || !manager->enumServicesStatus(SERVICE_TYPE_ALL, SERVICE_STATE_ALL, services))
        throw std::runtime_error("cannot read the machine's service states");
    // Both name a service by its key under the Services key.
    ServiceStates states;
    for (const EnumServiceStatus& service : services)
        states[service.serviceName] = ServiceStateName(service.status.currentState);
    return states;
}

void ReadRegistryPart(const std::string& databasePath, const ServiceStates& states,
                      MachineSnapshot& snapshot) {
    ReadRegistryDatabase(databasePath, snapshot);
    ReadServices(snapshot);
    ApplyServiceStates(states, snapshot);
}

void ReadOverlayFiles(Machine& machine, const std::string& lowerFolder,
                      const std::string& upperFolder, MachineSnapshot& before,
                      MachineSnapshot& after) {
    const std::string folder = machine.folder().string();
    const DriveMap& drives = machine.files().drives();
    for (char letter : drives.letters()) {
        const std::string& root = *drives.hostRoot(letter);
        if (!root.starts_with(folder + "/"))
            throw std::runtime_error("drive " + std::string(1, letter) +
                                     ": lies outside the overlay");
        const std::string place = root.substr(folder.size());
        FileDescriptor upper(
            open((upperFolder + place).c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (upper.get() < 0)
            continue; // nothing of the drive was written
        FileDescriptor lower(
            open((lowerFolder + place).c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        FileDescriptor merged(open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (merged.get() < 0)
            throw std::runtime_error("cannot open drive " + std::string(1, letter) + ": " + root);
        ReadOverlayFolder({upper.get(), lower.get(), merged.get(), lowerFolder + place, root,
                           std::string(1, letter) + ":"},
                          before, after);
    }
}

MachineSnapshot TakeSnapshot(Machine& machine, SnapshotParts parts) {
    MachineSnapshot snapshot;
    // The registry is read on a connection of its own into members of its own: beside the walk
    // over the drives, on a second thread.
    std::future<void> registry;
    if (parts.registry)
        registry = std::async(std::launch::async, [&] {
            ReadRegistryDatabase((machine.folder() / "registry.db").string(), snapshot);
        });
    if (parts.files)
        ReadDrives(machine, snapshot);
    if (parts.registry) {
        registry.get();
        ReadServices(snapshot);
        ApplyServiceStates(ReadServiceStates(machine), snapshot);
    }
    ReadProcesses(machine, snapshot);
    return snapshot;
}

} // namespace platform
