/*
 * Builds NTFS test images on the host. MakeNtfsVolume sizes a file and formats it by running
 * mkntfs through the shell. NtfsVolumeWriter then mounts it with libntfs-3g and adds folders,
 * files, junctions and hard links, turning each Windows path into the library's slash path and
 * making missing parent folders first. WriteMbrDisk and WriteGptDisk copy finished volume files
 * into a new disk file from sector 2048 on and write the partition table in front; failures throw
 * std::runtime_error.
 */
#include "tests/support/NtfsImages.h"

#include "platform/import/NtfsLibrary.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <unistd.h>

namespace ntfs_testing {
namespace {

namespace fs = std::filesystem;

std::string FindMkntfs() {
    std::vector<std::string> folders;
    // PATH is searched in order, then /usr/sbin and /sbin, so mkntfs is found even when PATH
    // leaves those out; an empty answer means no executable mkntfs was found.
    if (const char* path = std::getenv("PATH")) {
        std::stringstream list(path);
        for (std::string folder; std::getline(list, folder, ':');)
            folders.push_back(folder);
    }
    folders.insert(folders.end(), {"/usr/sbin", "/sbin"});
    for (const std::string& folder : folders) {
        const std::string candidate = folder + "/mkntfs";
        if (access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return {};
}

[[noreturn]] void Fail(const std::string& what) {
    // Adds the text of the current errno, as the last failing call left it.
    throw std::runtime_error(what + ": " + std::strerror(errno));
}

// Wraps the text in single quotes for the shell, closing and reopening around each quote it holds:
// it's becomes 'it'\''s'.
std::string Quoted(const std::string& text) {
    std::string quoted = "'";
    for (char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// Lets Inode close an inode on every way out of a scope; release() hands it to CloseInFolder
// instead.
struct InodeCloser {
    void operator()(ntfs_inode* ni) const { ntfs_inode_close(ni); }
};
using Inode = std::unique_ptr<ntfs_inode, InodeCloser>;

// A file or folder just made in (or linked into) the open folder `dir` is closed through it:
// closed alone, the library would write the folder's entry for it from a second, stale copy of
// the folder.
bool CloseInFolder(ntfs_inode* ni, ntfs_inode* dir) {
    return ntfs_inode_close_in_dir(ni, dir) == 0;
}

// The name as the library takes it; freed by the caller.
struct UnicodeName {
    explicit UnicodeName(const std::string& utf8) {
        length = ntfs_mbstoucs(utf8.c_str(), &text);
        // A negative length means the conversion failed.
        if (length < 0)
            Fail("cannot convert " + utf8);
    }
    ~UnicodeName() { std::free(text); }
    ntfschar* text = nullptr;
    int length = 0;
};

// For "Users\\Kim\\NTUSER.DAT" the parent is "Users\\Kim" and the name "NTUSER.DAT"; a path with
// no backslash has "" (the root) as its parent.
std::string ParentOf(const std::string& path) {
    const size_t slash = path.rfind('\\');
    return slash == std::string::npos ? "" : path.substr(0, slash);
}
std::string NameOf(const std::string& path) {
    const size_t slash = path.rfind('\\');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}
// "Users\\Kim" becomes "/Users/Kim", and "" becomes "/", the volume's root.
std::string Slashed(std::string path) {
    for (char& c : path)
        if (c == '\\')
            c = '/';
    return "/" + path;
}

void WriteAt(std::fstream& out, uint64_t offset, const std::string& bytes) {
    out.seekp(std::streamoff(offset));
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

// Little-endian into bytes already present: the string must reach at + width.
void PutLe(std::string& bytes, size_t at, uint64_t value, size_t width) {
    for (size_t i = 0; i < width; ++i)
        bytes[at + i] = char(value >> (8 * i));
}

constexpr uint64_t kSector = 512;
constexpr uint64_t kFirstSector = 2048;

// Partition images laid out one after another from sector 2048; answers their start sectors.
std::vector<uint64_t> CopyParts(std::fstream& out, const std::vector<DiskPart>& parts) {
    std::vector<uint64_t> starts;
    uint64_t sector = kFirstSector;
    for (const DiskPart& part : parts) {
        starts.push_back(sector);
        WriteAt(out, sector * kSector, FileBytes(part.file));
        // Each part takes whole sectors, rounded up: a 16 MiB volume takes 32768 sectors, so a
        // second part starts at 34816.
        sector += (fs::file_size(part.file) + kSector - 1) / kSector;
    }
    return starts;
}

std::fstream NewDisk(const fs::path& disk) {
    // An fstream opened for reading and writing does not create a missing file, so it is created,
    // or emptied, first.
    std::ofstream(disk, std::ios::binary).close();
    std::fstream out(disk, std::ios::binary | std::ios::in | std::ios::out);
    if (!out)
        Fail("cannot create " + disk.string());
    return out;
}

} // namespace

std::string MissingTools() {
    return FindMkntfs().empty() ? "mkntfs is not installed (Debian package ntfs-3g)" : "";
}

void MakeNtfsVolume(const fs::path& file, uint64_t bytes) {
    // The file gets its full size first; mkntfs then formats that file.
    std::ofstream(file, std::ios::binary).close();
    fs::resize_file(file, bytes);
    const std::string command =
        Quoted(FindMkntfs()) + " -F -Q -q " + Quoted(file.string()) + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        Fail("cannot start mkntfs");
    std::string output;
    char buffer[256];
    while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe))
        output.append(buffer, n);
    // A nonzero status from pclose means mkntfs failed or could not run.
    if (pclose(pipe) != 0)
        throw std::runtime_error("mkntfs failed on " + file.string() + ": " + output);
}

NtfsVolumeWriter::NtfsVolumeWriter(const fs::path& file) {
    volume_ = ntfs_mount(file.c_str(), NTFS_MNT_NONE);
    if (!volume_)
        Fail("cannot open the NTFS volume in " + file.string());
}

NtfsVolumeWriter::~NtfsVolumeWriter() {
    ntfs_umount(volume_, FALSE);
}

void NtfsVolumeWriter::folder(const std::string& path) {
    if (path.empty())
        return;
    // A folder already there ends the walk; the temporary Inode closes it at once.
    if (Inode(ntfs_pathname_to_inode(volume_, nullptr, Slashed(path).c_str())))
        return;
    // Parents first: for "A\\B" on an empty volume, folder("A") makes A (its own call for "" stops
    // at the root), then B is made inside A.
    folder(ParentOf(path));
    Inode parent(ntfs_pathname_to_inode(volume_, nullptr, Slashed(ParentOf(path)).c_str()));
    UnicodeName name(NameOf(path));
    // A missing parent leaves made null, which ends in Fail.
    ntfs_inode* made =
        parent ? ntfs_create(parent.get(), 0, name.text, u8(name.length), S_IFDIR) : nullptr;
    if (!made || !CloseInFolder(made, parent.get()))
        Fail("cannot make the folder " + path);
}

void NtfsVolumeWriter::file(const std::string& path, const std::string& bytes, uint32_t attributes,
                            std::optional<uint64_t> times) {
    folder(ParentOf(path));
    Inode parent(ntfs_pathname_to_inode(volume_, nullptr, Slashed(ParentOf(path)).c_str()));
    UnicodeName name(NameOf(path));
    Inode ni(parent ? ntfs_create(parent.get(), 0, name.text, u8(name.length), S_IFREG) : nullptr);
    if (!ni)
        Fail("cannot make the file " + path);
    // An empty file gets no write to its unnamed data attribute.
    if (!bytes.empty()) {
        ntfs_attr* data = ntfs_attr_open(ni.get(), AT_DATA, AT_UNNAMED, 0);
        const s64 written = data ? ntfs_attr_pwrite(data, 0, s64(bytes.size()), bytes.data()) : -1;
        if (data)
            ntfs_attr_close(data);
        // A short write fails just as a missing attribute does.
        if (written != s64(bytes.size()))
            Fail("cannot write " + path);
    }
    // The flags are stored little-endian, so they are turned to CPU order, the bits added and the
    // result stored back; marking the inode dirty has the change written when it closes.
    ni->flags = FILE_ATTR_FLAGS(le32_to_cpu(ni->flags) | attributes);
    ntfs_inode_mark_dirty(ni.get());
    if (times) {
        // Creation, last write and last access, as the library's "system.ntfs_times" takes them.
        const sle64 t = sle64(cpu_to_sle64(s64(*times)));
        // All three times take the same value.
        const sle64 set[3] = {t, t, t};
        if (ntfs_inode_set_times(ni.get(), reinterpret_cast<const char*>(set), sizeof set, 0) != 0)
            Fail("cannot set the times of " + path);
    }
    // release() because CloseInFolder takes the inode over; parent is closed afterwards by its own
    // Inode.
    if (!CloseInFolder(ni.release(), parent.get()))
        Fail("cannot write " + path);
}

void NtfsVolumeWriter::copy(const fs::path& hostFile, const std::string& path) {
    file(path, FileBytes(hostFile));
}

void NtfsVolumeWriter::junction(const std::string& path, const std::string& target) {
    // The junction is an ordinary folder first; the reparse data then makes it stand for target.
    folder(path);
    // Each ASCII character becomes a 16-bit unit with a zero high byte.
    const auto utf16 = [](const std::string& ascii) {
        std::string bytes;
        for (char c : ascii)
            bytes += {c, '\0'};
        return bytes;
    };
    // A mount-point reparse buffer: tag, data length, then the substitute and print names.
    const std::string substitute = utf16("\\??\\" + target), print = utf16(target);
    const std::string names = substitute + std::string(2, '\0') + print + std::string(2, '\0');
    // Sixteen bytes: tag, data length, a reserved word left zero, then offset and length of each
    // name; the substitute offset stays zero, and each name is followed by a two-byte zero.
    std::string data(16, '\0');
    PutLe(data, 0, 0xA0000003, 4);
    PutLe(data, 4, 8 + names.size(), 2);
    PutLe(data, 10, substitute.size(), 2);
    PutLe(data, 12, substitute.size() + 2, 2);
    PutLe(data, 14, print.size(), 2);
    data += names;
    Inode ni(ntfs_pathname_to_inode(volume_, nullptr, Slashed(path).c_str()));
    if (!ni || ntfs_set_ntfs_reparse_data(ni.get(), data.data(), data.size(), 0) != 0)
        Fail("cannot make the junction " + path);
}

void NtfsVolumeWriter::hardLink(const std::string& existing, const std::string& path) {
    folder(ParentOf(path));
    // Both inodes are opened before either is checked; whichever did open is closed by its Inode
    // when Fail throws.
    Inode ni(ntfs_pathname_to_inode(volume_, nullptr, Slashed(existing).c_str()));
    Inode parent(ntfs_pathname_to_inode(volume_, nullptr, Slashed(ParentOf(path)).c_str()));
    UnicodeName name(NameOf(path));
    if (!ni)
        Fail("cannot open " + existing);
    if (!parent)
        Fail("cannot open " + ParentOf(path));
    // When ntfs_link fails, the short-circuit keeps ni owned and its Inode closes it; after a
    // success the inode goes to CloseInFolder.
    if (ntfs_link(ni.get(), parent.get(), name.text, u8(name.length)) != 0 ||
        !CloseInFolder(ni.release(), parent.get()))
        Fail("cannot link " + path);
}

void WriteMbrDisk(const fs::path& disk, const std::vector<DiskPart>& parts) {
    std::fstream out = NewDisk(disk);
    // Parts are copied first, and the MBR goes into sector 0 last, clear of the first part at
    // 2048.
    const std::vector<uint64_t> starts = CopyParts(out, parts);
    std::string mbr(kSector, '\0');
    // The MBR has four 16-byte entries from byte 446, so parts past the fourth are copied into the
    // image but get no entry. Each entry gets its type at +4, first sector at +8 and sector count
    // at +12; the other fields stay zero.
    for (size_t i = 0; i < parts.size() && i < 4; ++i) {
        const size_t entry = 446 + 16 * i;
        mbr[entry + 4] = char(parts[i].mbrType);
        PutLe(mbr, entry + 8, starts[i], 4);
        PutLe(mbr, entry + 12, (fs::file_size(parts[i].file) + kSector - 1) / kSector, 4);
    }
    // Bytes 510 and 511 carry the 0x55, 0xAA boot signature.
    mbr[510] = char(0x55);
    mbr[511] = char(0xAA);
    WriteAt(out, 0, mbr);
}

// The checksums of the header and entries are left zero: the import does not read them.
void WriteGptDisk(const fs::path& disk, const std::vector<DiskPart>& parts) {
    std::fstream out = NewDisk(disk);
    const std::vector<uint64_t> starts = CopyParts(out, parts);
    std::string mbr(kSector, '\0');
    // A single MBR entry of type 0xEE starting at sector 1 with the largest 32-bit sector count.
    mbr[446 + 4] = char(0xEE);
    PutLe(mbr, 446 + 8, 1, 4);
    PutLe(mbr, 446 + 12, 0xFFFFFFFF, 4);
    mbr[510] = char(0x55);
    mbr[511] = char(0xAA);
    WriteAt(out, 0, mbr);

    std::string header(kSector, '\0');
    // The header in sector 1: signature, revision, header size 92, its own sector (1), the
    // entries' first sector (2), and 128 entries of 128 bytes each.
    header.replace(0, 8, "EFI PART");
    PutLe(header, 8, 0x00010000, 4);
    PutLe(header, 12, 92, 4);
    PutLe(header, 24, 1, 8); // this header
    PutLe(header, 72, 2, 8); // the entries
    PutLe(header, 80, 128, 4);
    PutLe(header, 84, 128, 4);
    WriteAt(out, kSector, header);

    static const unsigned char kBasicData[16] = {0xA2, 0xA0, 0xD0, 0xEB, 0xE5, 0xB9, 0x33, 0x44,
                                                 0x87, 0xC0, 0x68, 0xB6, 0xB7, 0x26, 0x99, 0xC7};
    // 128 × 128 = 16384 bytes, sectors 2 to 33, all before the first part at 2048.
    std::string entries(128 * 128, '\0');
    for (size_t i = 0; i < parts.size(); ++i) {
        const size_t entry = 128 * i;
        entries.replace(entry, 16, reinterpret_cast<const char*>(kBasicData), 16);
        entries[entry + 16] = char(i + 1); // a unique GUID of sorts
        const uint64_t sectors = (fs::file_size(parts[i].file) + kSector - 1) / kSector;
        PutLe(entries, entry + 32, starts[i], 8);
        // The last sector is inclusive: a 16 MiB part at 2048 ends at 2048 + 32768 − 1 = 34815.
        PutLe(entries, entry + 40, starts[i] + sectors - 1, 8);
    }
    WriteAt(out, 2 * kSector, entries);
}

std::string FileBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

} // namespace ntfs_testing
