/*
 * Finds the NTFS volumes of a raw image. Either its first sector is an NTFS boot sector, so the
 * image is the volume, or it is an MBR. In that case its primary partitions, the logical
 * partitions along the extended chain, or the GPT entries are each tested for an NTFS boot sector.
 * ImageReader performs every read and turns any range past the image's end into a truncated-image
 * error, as VolumeFinder does for a volume longer than what remains. Partitions keep their table
 * numbers, logical ones counting from 5.
 */
#include "platform/import/PartitionTable.h"

#include "platform/import/ImportError.h"

#include <cerrno>
#include <cstring>
#include <set>
#include <unistd.h>

namespace platform {
namespace {

constexpr uint64_t kMbrSector = 512;
constexpr size_t kMaxLogicalPartitions = 128;

// Little-endian unsigned value of `width` bytes at `at`: bytes 0x00 0x02 give 0x0200, that is 512.
uint64_t Le(const std::string& bytes, size_t at, size_t width) {
    uint64_t value = 0;
    for (size_t i = width; i-- > 0;)
        value = value << 8 | uint8_t(bytes[at + i]);
    return value;
}

class ImageReader {
public:
    ImageReader(int fd, uint64_t size, const std::string& name)
        : fd_(fd), size_(size), name_(name) {}

    // Exactly `count` bytes at `offset`; a range beyond the end is a truncated image.
    std::string read(uint64_t offset, size_t count, const std::string& what) const {
        // Written as count > size_ - offset so that offset + count cannot overflow.
        if (offset > size_ || count > size_ - offset)
            truncated(what + " lies at bytes " + std::to_string(offset) + "-" +
                      std::to_string(offset + count));
        std::string bytes(count, '\0');
        size_t done = 0;
        while (done < count) {
            const ssize_t n = pread(fd_, bytes.data() + done, count - done, off_t(offset + done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                throw EImportError("cannot read " + name_ + ": " + std::strerror(errno));
            if (n == 0)
                truncated(what + " lies at bytes " + std::to_string(offset) + "-" +
                          std::to_string(offset + count));
            done += size_t(n);
        }
        return bytes;
    }

    [[noreturn]] void truncated(const std::string& what) const {
        throw EImportError(name_ + ": the image is truncated: " + what + ", but it ends after " +
                           std::to_string(size_) + " bytes");
    }

    uint64_t size() const { return size_; }
    const std::string& name() const { return name_; }

private:
    int fd_;
    uint64_t size_;
    // Held by reference: the caller's string must outlive the reader.
    const std::string& name_;
};

// The bytes the NTFS volume whose boot sector this is takes; 0 when it is no NTFS boot sector.
uint64_t NtfsVolumeLength(const std::string& boot) {
    // The OEM name at byte 3 and the 0x55 0xAA signature at byte 510.
    if (boot.size() < 512 || boot.compare(3, 8, "NTFS    ") != 0 || uint8_t(boot[510]) != 0x55 ||
        uint8_t(boot[511]) != 0xAA)
        return 0;
    const uint64_t sectorSize = Le(boot, 11, 2);
    // Bytes per sector must be a power of two from 256 to 4096, and the sectors per cluster at
    // byte 13 must not be zero.
    if (sectorSize < 256 || sectorSize > 4096 || (sectorSize & (sectorSize - 1)) != 0 ||
        boot[13] == 0)
        return 0;
    const uint64_t sectors = Le(boot, 40, 8);
    if (sectors == 0 || sectors > (uint64_t(1) << 48))
        return 0;
    // For example, 1,000,000 sectors of 512 bytes give 512,000,000 bytes.
    return sectors * sectorSize;
}

class VolumeFinder {
public:
    explicit VolumeFinder(const ImageReader& image) : image_(image) {}

    // A partition of the table; kept when its boot sector is NTFS's.
    void partition(int number, uint64_t offset) {
        // Every entry is counted, NTFS or not, for the message when none is NTFS.
        ++partitions_;
        const std::string label = "partition " + std::to_string(number);
        const uint64_t length = NtfsVolumeLength(image_.read(offset, 512, label + " (its start)"));
        if (length == 0)
            return;
        if (offset + length > image_.size())
            image_.truncated("the NTFS volume of " + label + " takes bytes " +
                             std::to_string(offset) + "-" + std::to_string(offset + length));
        volumes.push_back({number, offset, length});
    }

    // MBR entries, the logical partitions of an extended one included. False when the sector
    // is no MBR.
    bool mbr(const std::string& sector) {
        if (uint8_t(sector[510]) != 0x55 || uint8_t(sector[511]) != 0xAA)
            return false;
        for (int i = 0; i < 4; ++i) {
            const uint8_t status = uint8_t(sector[446 + 16 * i]);
            if (status != 0x00 && status != 0x80)
                return false; // boot code of something else, not a table
        }
        // A type 0xEE entry marks the MBR as protective; the partitions are then read from the GPT
        // alone.
        if (protectiveMbr(sector))
            return gpt();
        for (int i = 0; i < 4; ++i) {
            const size_t entry = 446 + 16 * size_t(i);
            const uint8_t type = uint8_t(sector[entry + 4]);
            // Start and length are 32-bit counts of 512-byte sectors, at offsets 8 and 12 of the
            // 16-byte entry.
            const uint64_t start = Le(sector, entry + 8, 4), sectors = Le(sector, entry + 12, 4);
            if (type == 0 || sectors == 0)
                continue;
            if (IsExtended(type))
                logicalPartitions(start * kMbrSector);
            else
                partition(i + 1, start * kMbrSector);
        }
        return true;
    }

    std::vector<DiskPartition> volumes;
    size_t partitions_ = 0;

private:
    static bool IsExtended(uint8_t type) { return type == 0x05 || type == 0x0F || type == 0x85; }

    static bool protectiveMbr(const std::string& sector) {
        for (int i = 0; i < 4; ++i)
            if (uint8_t(sector[446 + 16 * i + 4]) == 0xEE)
                return true;
        return false;
    }

    // The chain of extended boot records: each names one logical partition (relative to
    // itself) and the next record (relative to the extended partition).
    void logicalPartitions(uint64_t extendedStart) {
        // The seen set and the cap of 128 records stop a chain that loops or never ends.
        uint64_t record = extendedStart;
        std::set<uint64_t> seen;
        for (size_t n = 0; n < kMaxLogicalPartitions && seen.insert(record).second; ++n) {
            const std::string ebr = image_.read(record, 512, "an extended boot record");
            if (uint8_t(ebr[510]) != 0x55 || uint8_t(ebr[511]) != 0xAA)
                return;
            const uint64_t start = Le(ebr, 446 + 8, 4), sectors = Le(ebr, 446 + 12, 4);
            // Logical numbers follow the record's place in the chain: the first record's partition
            // is 5 and the third's is 7, even if the second has none.
            if (ebr[446 + 4] != 0 && sectors != 0)
                partition(int(5 + n), record + start * kMbrSector);
            const uint64_t next = Le(ebr, 462 + 8, 4);
            if (ebr[462 + 4] == 0 || next == 0)
                return;
            // With the extended partition at byte 1,048,576 and next 2048, the following record is
            // at 2,097,152.
            record = extendedStart + next * kMbrSector;
        }
    }

    bool gpt() {
        // The header lies at LBA 1, whose byte offset depends on the disk's sector size; 512 is
        // tried, then 4096.
        for (uint64_t sectorSize : {uint64_t(512), uint64_t(4096)}) {
            if (sectorSize + 512 > image_.size())
                break;
            const std::string header = image_.read(sectorSize, 512, "the GPT header");
            if (header.compare(0, 8, "EFI PART") != 0)
                continue;
            const uint64_t entriesAt = Le(header, 72, 8) * sectorSize;
            const uint64_t count = Le(header, 80, 4), entrySize = Le(header, 84, 4);
            // These bounds keep the entries read to at most 4096 × 4096 bytes, that is 16 MiB.
            if (entrySize < 128 || entrySize > 4096 || count > 4096)
                return false;
            const std::string entries =
                image_.read(entriesAt, size_t(count * entrySize), "the GPT partition entries");
            for (uint64_t i = 0; i < count; ++i) {
                const size_t entry = size_t(i * entrySize);
                if (entries.compare(entry, 16, std::string(16, '\0')) == 0)
                    continue; // an unused entry
                // An entry's starting LBA is at byte 32; every used entry is tested, whatever its
                // type.
                partition(int(i + 1), Le(entries, entry + 32, 8) * sectorSize);
            }
            return true;
        }
        // Reached when no EFI PART header was found at either sector size, or the image is too
        // short to hold one.
        throw EImportError(image_.name() +
                           ": its MBR announces a GUID partition table, but it holds none");
    }

    const ImageReader& image_;
};

} // namespace

std::vector<DiskPartition> FindNtfsVolumes(int fd, uint64_t size, const std::string& name) {
    const ImageReader image(fd, size, name);
    if (size < 512)
        throw EImportError(name + ": not a disk image: only " + std::to_string(size) + " bytes");
    const std::string first = image.read(0, 512, "the first sector");
    // The image itself is a volume: one volume numbered 0 at offset 0.
    if (const uint64_t length = NtfsVolumeLength(first)) {
        if (length > size)
            image.truncated("its NTFS volume takes " + std::to_string(length) + " bytes");
        return {{0, 0, length}};
    }
    VolumeFinder finder(image);
    // No MBR signature, or a status byte other than 0x00 or 0x80.
    if (!finder.mbr(first))
        throw EImportError(name + ": neither an NTFS volume nor a disk with a partition table");
    if (finder.volumes.empty())
        throw EImportError(name + ": no NTFS partition among the " +
                           std::to_string(finder.partitions_) + " of its partition table");
    return finder.volumes;
}

} // namespace platform
