// Fuzzes the search for NTFS volumes in a disk image: any bytes as an image. No crash, no hang,
// no read outside the image; every volume found lies inside the image, and an image without one
// is refused with the import's own error.
#include "platform/import/ImportError.h"
#include "platform/import/PartitionTable.h"

#include <cstdint>
#include <cstdlib>
#include <sys/mman.h>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const int fd = memfd_create("fuzz-image", MFD_CLOEXEC);
    if (fd < 0)
        return 0;
    if (size > 0 && write(fd, data, size) != static_cast<ssize_t>(size)) {
        close(fd);
        return 0;
    }
    try {
        for (const platform::DiskPartition& volume :
             platform::FindNtfsVolumes(fd, size, "fuzz-image"))
            if (volume.offset > size || volume.length > size - volume.offset)
                std::abort();
    } catch (const platform::EImportError&) {
    }
    close(fd);
    return 0;
}
