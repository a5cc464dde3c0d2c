#pragma once
// The partitions of a raw disk image, read from its MBR (primary and logical partitions) or its
// GUID partition table, and the NTFS volumes among them: a partition whose boot sector says
// "NTFS", or the whole image when it is a volume by itself.
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

struct DiskPartition {
    int number =
        0; // as the table counts (MBR: 1-4 primary, 5… logical; GPT: 1…); 0 = the whole image
    uint64_t offset = 0; // bytes from the start of the image
    uint64_t length = 0; // bytes the volume takes: the size its boot sector gives
};

// The NTFS volumes of the image open in `fd` (`size` bytes; `name` for messages), in table
// order. Raises EImportError naming the image when it holds no NTFS volume, when a table or an
// NTFS volume reaches beyond its end (a truncated image), or when it cannot be read.
std::vector<DiskPartition> FindNtfsVolumes(int fd, uint64_t size, const std::string& name);

} // namespace platform
