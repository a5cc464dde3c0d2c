#pragma once
// What a machine holds at one moment, as far as a plug-in can change it: every file and folder
// of its drives, every registry key and value, its services and its processes. Two snapshots of
// the same machine taken around a run give what the run changed (SnapshotDifference.h).
#include "platform/files/FileConstants.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>

namespace platform {

class Machine;

enum class FileEntryKind { File, Folder, Link };

struct FileEntry {
    FileEntryKind kind = FileEntryKind::File;
    uint64_t size = 0;
    FILETIME creation = 0;
    FILETIME lastWrite = 0; // the last access time is left out: reading a file moves it
    uint32_t attributes = 0;
    std::string linkTarget;   // links only, as written in the link
    int64_t hostChangeNs = 0; // the host's inode change time: moves with every write
    std::string hostPath;
};

struct RegistryValueEntry {
    uint32_t type = 0;
    std::string data; // raw bytes, as stored
};

struct ServiceEntry {
    std::map<std::string, std::string> facts; // "state", "start", "image", … as text
};

struct ProcessEntry {
    std::string image; // Windows path of the executable
};

struct MachineSnapshot {
    std::map<std::string, FileEntry> files; // by Windows path, "C:\Users"; drive roots left out
    std::set<std::string> registryKeys;     // full paths, "HKEY_USERS\S-1-5-…\Software"
    // By key path and value name ("" for the default value).
    std::map<std::pair<std::string, std::string>, RegistryValueEntry> registryValues;
    std::map<std::string, ServiceEntry> services; // by service name
    std::map<uint32_t, ProcessEntry> processes;   // by process id
};

// Which parts of a machine a snapshot reads; its processes are always read.
struct SnapshotParts {
    bool files = true;    // every file and folder of the drives
    bool registry = true; // every key and value, and the services (configured there)
};

// Reads the machine's drives (never following a link), its registry database in one read
// transaction, its services and its processes, as far as `parts` asks. Raises
// std::runtime_error when a drive or the registry cannot be read.
MachineSnapshot TakeSnapshot(Machine& machine, SnapshotParts parts = {});

// Each service's run state ("running", "stopped", ...) as the machine's service manager answers
// it, by service name.
using ServiceStates = std::map<std::string, std::string>;
ServiceStates ReadServiceStates(Machine& machine);

// The registry part of a snapshot from a registry database file: its keys and values, and the
// services they configure, with the given run states.
void ReadRegistryPart(const std::string& databasePath, const ServiceStates& states,
                      MachineSnapshot& snapshot);

// The files of the machine's drives that an overlay may have changed, read into two snapshots:
// `after` from the machine (which lies beneath an overlay), `before` from the folder beneath it
// (`lowerFolder` stands for the machine's folder there, `upperFolder` for the overlay's upper
// folder). Both get exactly the paths the upper folder holds, and below a folder it removed or
// replaced everything the lower folder held: every other path is the same in both by the
// overlay's construction. Raises std::runtime_error when a folder cannot be read.
void ReadOverlayFiles(Machine& machine, const std::string& lowerFolder,
                      const std::string& upperFolder, MachineSnapshot& before,
                      MachineSnapshot& after);

} // namespace platform
