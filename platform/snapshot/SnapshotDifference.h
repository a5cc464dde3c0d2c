#pragma once
// What changed between two snapshots of one machine: every file, folder, link, registry key,
// registry value, service and process that was removed, added or changed, with its facts before
// and after as text.
#include "platform/snapshot/MachineSnapshot.h"

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace platform {

enum class ChangeArea { File, Registry, Service, Process };
enum class ChangeKind { Removed, Added, Changed };

// Facts of one item in a fixed order, name and text ("size" "12", "type" "REG_SZ").
using ChangeFacts = std::vector<std::pair<std::string, std::string>>;

struct MachineChange {
    ChangeArea area = ChangeArea::File;
    ChangeKind kind = ChangeKind::Changed;
    std::string what;   // "file", "folder", "link", "key", "value", "service", "process"
    std::string path;   // Windows path; key path; key path and "\\[name]"; service; "1234 C:\x.exe"
    ChangeFacts before; // empty for an added item
    ChangeFacts after;  // empty for a removed item
    uint64_t bytesBefore = 0; // file sizes, for totals
    uint64_t bytesAfter = 0;
};

// Answers whether two files whose size and times agree still differ in content. Without one, a
// file whose size and times agree counts as unchanged.
using ContentComparer = std::function<bool(const FileEntry& before, const FileEntry& after)>;

// Changes in a stable order: files, registry, services, processes, each by path.
std::vector<MachineChange> Difference(const MachineSnapshot& before, const MachineSnapshot& after,
                                      const ContentComparer& contentDiffers = {});

// Compares two host files byte for byte; a file that cannot be read differs.
bool HostFileContentsDiffer(const std::string& first, const std::string& second);

// "REG_SZ", "REG_DWORD", … or the number for a type without a name.
std::string RegistryTypeName(uint32_t type);

} // namespace platform
