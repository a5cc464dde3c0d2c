#pragma once
// The files of a Windows installation extracted from a raw disk or partition image: the NTFS
// volume is found through the image's MBR or GPT (or the image is the volume), opened
// read-only in user space, and its files written into a host folder with their Windows
// attributes and times. The image is opened read-only and never written.
#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace platform {

struct NtfsExtractOptions {
    // Only the user profiles (Users, Documents and Settings) and the registry hives
    // (Windows\System32\config); the other folders of the root, of Windows and of System32
    // are made empty, so the layout stays that of the installation.
    bool profilesOnly = false;
    // Files at the volume's root left out (compared without regard to case).
    std::vector<std::string> leaveOut;
};

struct NtfsExtractCounts {
    std::size_t files = 0;
    std::size_t folders = 0;
    std::size_t hardLinks = 0;     // further names of a file extracted once
    std::size_t links = 0;         // symbolic links and junctions kept as links inside the drive
    std::size_t linksReplaced = 0; // links that led elsewhere: an empty folder or left out
    // Left out: encrypted files, files whose data lie elsewhere (reparse points other than links),
    // names the host cannot hold.
    std::size_t unreadable = 0;
    std::size_t leftOut = 0; // files at the root the caller left out

    // "12 files, 3 folders", and the other counts where they are not zero.
    std::string describe() const;
};

struct NtfsExtraction {
    int partition = 0; // as DiskPartition::number; 0 when the image is the volume
    NtfsExtractCounts counts;

    // "image.raw (partition 2)", "image.raw"
    static std::string VolumeName(const std::filesystem::path& image, int partition);
};

// Extracts the installation into `target`, which must not exist. Of several NTFS volumes the
// first with a Windows folder is taken. Raises EImportError naming the image: no NTFS volume,
// none with a Windows folder, a truncated image, a file that cannot be read or written.
NtfsExtraction ExtractNtfsImage(const std::filesystem::path& image,
                                const std::filesystem::path& target,
                                const NtfsExtractOptions& options);

} // namespace platform
