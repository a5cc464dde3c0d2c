// The NTFS volumes of a disk image found through its MBR: logical partitions inside an
// extended one, counted from 5 as Windows and Linux count them.
#include "platform/import/ImportError.h"
#include "platform/import/PartitionTable.h"
#include "tests/platform/import/support/ImportFixtures.h"
#include "tests/support/TempFolder.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

using namespace platform;
namespace fs = std::filesystem;

constexpr uint64_t kSector = 512;

void PutLe(std::string& bytes, uint64_t at, uint64_t value, size_t width) {
    for (size_t i = 0; i < width; ++i)
        bytes[at + i] = char(value >> (8 * i));
}

// A partition table entry of `sector` (a table at its byte 446).
void Entry(std::string& disk, uint64_t sector, int index, uint8_t type, uint64_t start,
           uint64_t count) {
    const uint64_t at = sector * kSector + 446 + 16 * uint64_t(index);
    disk[at + 4] = char(type);
    PutLe(disk, at + 8, start, 4);
    PutLe(disk, at + 12, count, 4);
    disk[sector * kSector + 510] = char(0x55);
    disk[sector * kSector + 511] = char(0xAA);
}

// The boot sector of an NTFS volume of `sectors` sectors: all the search reads of it.
void NtfsBootSector(std::string& disk, uint64_t sector, uint64_t sectors) {
    const uint64_t at = sector * kSector;
    disk.replace(at + 3, 8, "NTFS    ");
    PutLe(disk, at + 11, kSector, 2);
    disk[at + 13] = 8;
    PutLe(disk, at + 40, sectors, 8);
    disk[at + 510] = char(0x55);
    disk[at + 511] = char(0xAA);
}

std::vector<DiskPartition> Find(const fs::path& file, const std::string& bytes) {
    import_testing::WriteFile(file, bytes);
    const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
    struct Closer {
        int fd;
        ~Closer() { close(fd); }
    } closer{fd};
    return FindNtfsVolumes(fd, bytes.size(), file.string());
}

TEST(PartitionTable, LogicalPartitionsAreFollowedThroughTheExtendedOne) {
    test_support::TempFolder scratch;
    // Primary 1 holds no NTFS; the extended partition at 100 holds logical 5 (no NTFS) and
    // logical 6 (NTFS, 16 sectors), each behind its extended boot record.
    std::string disk(400 * kSector, '\0');
    Entry(disk, 0, 0, 0x0C, 10, 50);
    Entry(disk, 0, 1, 0x05, 100, 300);
    Entry(disk, 100, 0, 0x83, 2, 40);  // logical 5 at 102, relative to its record
    Entry(disk, 100, 1, 0x05, 100, 2); // the next record at 200, relative to the extended one
    Entry(disk, 200, 0, 0x07, 8, 16);  // logical 6 at 208
    NtfsBootSector(disk, 208, 16);
    const std::vector<DiskPartition> volumes = Find(scratch.path() / "disk.img", disk);
    ASSERT_EQ(volumes.size(), 1u);
    EXPECT_EQ(volumes[0].number, 6);
    EXPECT_EQ(volumes[0].offset, 208 * kSector);
    EXPECT_EQ(volumes[0].length, 16 * kSector);

    // A chain that loops back on itself ends.
    Entry(disk, 200, 1, 0x05, 100, 2);
    EXPECT_EQ(Find(scratch.path() / "loop.img", disk).size(), 1u);
    // A logical NTFS volume larger than the rest of the image is a truncated image.
    NtfsBootSector(disk, 208, 1000);
    EXPECT_THROW(Find(scratch.path() / "cut.img", disk), EImportError);
}

} // namespace
