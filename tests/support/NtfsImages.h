#pragma once
// NTFS images made at test time: a volume made with mkntfs in a file, filled through
// libntfs-3g (folders, files with their attributes and times, further names of a file), and
// disk images that hold such volumes behind an MBR or a GUID partition table.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct _ntfs_volume;

namespace ntfs_testing {

// Why the NTFS images cannot be made here ("mkntfs is not installed"), empty when they can.
std::string MissingTools();

// A new NTFS volume of `bytes` in `file`, made with mkntfs. Raises std::runtime_error.
void MakeNtfsVolume(const std::filesystem::path& file, uint64_t bytes = 16 << 20);

// The volume in `file`, opened for writing until the writer goes. Paths are Windows paths
// below the root ("Users\\Kim\\NTUSER.DAT"); the folders on the way are made. Each call raises
// std::runtime_error when the library refuses it.
class NtfsVolumeWriter {
public:
    explicit NtfsVolumeWriter(const std::filesystem::path& file);
    ~NtfsVolumeWriter();
    NtfsVolumeWriter(const NtfsVolumeWriter&) = delete;
    NtfsVolumeWriter& operator=(const NtfsVolumeWriter&) = delete;

    void folder(const std::string& path);
    // `attributes`: Windows attribute bits; `times`: creation, last write and last access.
    void file(const std::string& path, const std::string& bytes, uint32_t attributes = 0,
              std::optional<uint64_t> times = std::nullopt);
    // A host file's content at `path`.
    void copy(const std::filesystem::path& hostFile, const std::string& path);
    // A junction (a folder that stands for another) to the Windows path `target` ("C:\\Users").
    void junction(const std::string& path, const std::string& target);
    // A further name of the file at `existing`.
    void hardLink(const std::string& existing, const std::string& path);

private:
    _ntfs_volume* volume_ = nullptr;
};

// A disk image: the partition images in order behind an MBR (one primary entry of `type` each,
// the first at sector 2048) or behind a GUID partition table (basic data partitions).
struct DiskPart {
    std::filesystem::path file;
    uint8_t mbrType = 0x07;
};
void WriteMbrDisk(const std::filesystem::path& disk, const std::vector<DiskPart>& parts);
void WriteGptDisk(const std::filesystem::path& disk, const std::vector<DiskPart>& parts);

std::string FileBytes(const std::filesystem::path& file);

} // namespace ntfs_testing
