#include "platform/import/NtfsImage.h"

#include "common/FileDescriptor.h"
#include "common/Text.h"
#include "platform/files/FileConstants.h"
#include "platform/files/HostFileMetadata.h"
#include "platform/import/ImportError.h"
#include "platform/import/NtfsLibrary.h"
#include "platform/import/NtfsVolume.h"
#include "platform/import/PartitionTable.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <linux/fs.h>
#include <memory>
#include <optional>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>

namespace platform {
namespace {

namespace fs = std::filesystem;

constexpr size_t kChunk = size_t(1) << 20;

// The Windows attributes a machine's file keeps (see WriteAttributes).
constexpr uint32_t kKeptAttributes = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN |
                                     FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                                     FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_OFFLINE |
                                     FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

// How much of a folder is extracted.
enum class Scope {
    Full,      // everything below it
    Way,       // a folder on the way to what is extracted: its folders by their own scope
    FilesOnly, // its files, its folders empty
    Empty,     // the folder alone
};

// The scope of a folder (its path below the root, "\" separated, lower case) when only the
// profiles and the hives are wanted.
Scope ProfilesScope(const std::string& path) {
    if (path.empty() || path == "windows" || path == "windows\\system32")
        return Scope::Way;
    if (path == "users" || path == "documents and settings")
        return Scope::Full;
    if (path == "windows\\system32\\config")
        return Scope::FilesOnly;
    return Scope::Empty;
}

struct InodeCloser {
    void operator()(ntfs_inode* ni) const { ntfs_inode_close(ni); }
};
using Inode = std::unique_ptr<ntfs_inode, InodeCloser>;

struct AttrCloser {
    void operator()(ntfs_attr* na) const { ntfs_attr_close(na); }
};

struct DirectoryEntry {
    std::string name;
    MFT_REF reference;
};

struct Listing {
    std::vector<DirectoryEntry> entries;
    size_t unnamed = 0; // names the host cannot hold
};

int CollectEntry(void* out, const ntfschar* name, const int length, const int nameType, s64,
                 const MFT_REF reference, unsigned) {
    auto& listing = *static_cast<Listing*>(out);
    // A short 8.3 name is a second name of an entry listed under its long one; the volume's
    // own files ($MFT, $Extend…) are no files of the installation.
    if (nameType == FILE_NAME_DOS || MREF(reference) < FILE_first_user)
        return 0;
    char* text = nullptr;
    if (ntfs_ucstombs(name, length, &text, 0) < 0) {
        ++listing.unnamed;
        return 0;
    }
    std::string utf8(text);
    std::free(text);
    if (utf8 == "." || utf8 == "..")
        return 0;
    // A host name takes at most 255 bytes; 255 UTF-16 units of Windows may need more.
    if (utf8.empty() || utf8.size() > NAME_MAX || utf8.find('/') != std::string::npos)
        ++listing.unnamed;
    else
        listing.entries.push_back({std::move(utf8), reference});
    return 0;
}

FILETIME TimeOf(ntfs_time t) {
    return FILETIME(sle64_to_cpu(t));
}

class Extractor {
public:
    Extractor(const NtfsVolume& volume, const fs::path& target, const NtfsExtractOptions& options)
        : volume_(volume), vol_(volume.get()), target_(target), options_(options) {}

    NtfsExtractCounts run() {
        Inode root(ntfs_inode_open(vol_, FILE_root));
        if (!root)
            fail("read", "\\");
        folder(root.get(), "", target_, options_.profilesOnly ? Scope::Way : Scope::Full);
        return counts_;
    }

private:
    [[noreturn]] void fail(const std::string& what, const std::string& windowsPath) const {
        const int error = errno;
        throw EImportError("cannot " + what + " " + volume_.name() + ": " + windowsPath + ": " +
                           NtfsVolume::LastError(error));
    }
    [[noreturn]] static void failHost(const std::string& what, const fs::path& path) {
        throw EImportError("cannot " + what + " " + path.string() + ": " + std::strerror(errno));
    }

    // `path` is the folder's Windows path below the root without its leading "\".
    void folder(ntfs_inode* dir, const std::string& path, const fs::path& host, Scope scope) {
        if (mkdir(host.c_str(), 0755) != 0)
            failHost("create", host);
        ++counts_.folders;
        if (scope != Scope::Empty) {
            NtfsVolume::ClearLastError();
            Listing listing;
            s64 position = 0;
            if (ntfs_readdir(dir, &position, &listing, CollectEntry) != 0)
                fail("read the folder", "\\" + path);
            counts_.unreadable += listing.unnamed;
            for (const DirectoryEntry& entry : listing.entries)
                this->entry(entry, path, host, scope);
        }
        keepAttributesAndTimes(dir, host);
    }

    void entry(const DirectoryEntry& entry, const std::string& parent, const fs::path& parentHost,
               Scope scope) {
        NtfsVolume::ClearLastError();
        const std::string path = parent.empty() ? entry.name : parent + "\\" + entry.name;
        const fs::path host = parentHost / entry.name;
        if (parent.empty() && scope == Scope::Full && leftOut(entry.name)) {
            ++counts_.leftOut;
            return;
        }
        Inode ni(ntfs_inode_open(vol_, entry.reference));
        if (!ni)
            fail("read", "\\" + path);
        const bool isFolder = ni->mrec->flags & MFT_RECORD_IS_DIRECTORY;
        const uint32_t flags = le32_to_cpu(ni->flags);
        if (flags & le32_to_cpu(FILE_ATTR_REPARSE_POINT)) {
            if (link(ni.get(), host, isFolder))
                return;
            if (!isFolder) { // data kept elsewhere (compressed by the system, in the cloud…)
                ++counts_.unreadable;
                return;
            }
        }
        if (isFolder) {
            Scope inner = scope;
            if (scope == Scope::Way)
                inner = ProfilesScope(AnsiLowerCase(path));
            else if (scope == Scope::FilesOnly)
                inner = Scope::Empty;
            folder(ni.get(), path, host, inner);
        } else if (scope == Scope::Full || scope == Scope::FilesOnly) {
            if (flags & le32_to_cpu(FILE_ATTR_ENCRYPTED))
                ++counts_.unreadable;
            else
                file(ni.get(), path, host);
        }
    }

    // A symbolic link or junction: a relative link where it leads to a place inside the
    // drive, else an empty folder (for a folder) or nothing. False for other reparse points.
    bool link(ntfs_inode* ni, const fs::path& host, bool isFolder) {
        char* text = ntfs_make_symlink(ni, target_.c_str());
        if (!text)
            return false;
        // An absolute target comes below the root given; a relative one stands as written.
        const fs::path written(text);
        std::free(text);
        const fs::path destination =
            (written.is_absolute() ? written : host.parent_path() / written).lexically_normal();
        // The library places a target on another drive below ".NTFS-3G" of the root.
        const fs::path relative = destination.lexically_relative(target_);
        if (!relative.empty() && *relative.begin() != ".." && *relative.begin() != ".NTFS-3G") {
            const fs::path linkText = destination.lexically_relative(host.parent_path());
            if (symlink(linkText.c_str(), host.c_str()) != 0)
                failHost("create the link", host);
            ++counts_.links;
            return true;
        }
        if (isFolder && mkdir(host.c_str(), 0755) != 0)
            failHost("create", host);
        ++counts_.linksReplaced;
        return true;
    }

    void file(ntfs_inode* ni, const std::string& path, const fs::path& host) {
        // A file with several names is extracted once, its other names linked to it.
        const bool severalNames = le16_to_cpu(ni->mrec->link_count) > 1;
        if (severalNames) {
            auto first = extracted_.find(ni->mft_no);
            if (first != extracted_.end()) {
                if (::link(first->second.c_str(), host.c_str()) != 0)
                    failHost("create", host);
                ++counts_.hardLinks;
                return;
            }
        }
        {
            FileDescriptor out(
                open(host.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
            if (out.get() < 0)
                failHost("create", host);
            copyData(ni, path, host, out.get());
        }
        keepAttributesAndTimes(ni, host);
        ++counts_.files;
        if (severalNames)
            extracted_.emplace(ni->mft_no, host);
    }

    void copyData(ntfs_inode* ni, const std::string& path, const fs::path& host, int out) {
        std::unique_ptr<ntfs_attr, AttrCloser> data(ntfs_attr_open(ni, AT_DATA, AT_UNNAMED, 0));
        if (!data) {
            if (errno == ENOENT)
                return; // no data at all: an empty file
            fail("read", "\\" + path);
        }
        const s64 size = data->data_size;
        const bool sparse = le32_to_cpu(ni->flags) & le32_to_cpu(FILE_ATTR_SPARSE_FILE);
        buffer_.resize(kChunk);
        for (s64 at = 0; at < size;) {
            const s64 want = std::min<s64>(s64(kChunk), size - at);
            const s64 got = ntfs_attr_pread(data.get(), at, want, buffer_.data());
            if (got != want)
                fail("read", "\\" + path);
            // The holes of a sparse file stay holes.
            const bool hole = sparse && std::all_of(buffer_.begin(), buffer_.begin() + want,
                                                    [](char c) { return c == 0; });
            if (!hole && !writeAll(out, buffer_.data(), size_t(want), at))
                failHost("write", host);
            at += want;
        }
        if (ftruncate(out, off_t(size)) != 0)
            failHost("write", host);
    }

    static bool writeAll(int fd, const char* bytes, size_t count, s64 at) {
        while (count > 0) {
            const ssize_t n = pwrite(fd, bytes, count, off_t(at));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            bytes += n;
            at += n;
            count -= size_t(n);
        }
        return true;
    }

    // Times first: the creation time lives in an extended attribute that a read-only file no
    // longer takes; read-only (no write permission) comes last.
    void keepAttributesAndTimes(ntfs_inode* ni, const fs::path& host) {
        const uint32_t attributes = le32_to_cpu(ni->flags) & kKeptAttributes;
        const bool readOnlyFile =
            !(ni->mrec->flags & MFT_RECORD_IS_DIRECTORY) && (attributes & FILE_ATTRIBUTE_READONLY);
        if (!WriteTimes(host, TimeOf(ni->creation_time), TimeOf(ni->last_access_time),
                        TimeOf(ni->last_data_change_time)) ||
            !WriteAttributes(host,
                             readOnlyFile ? attributes & ~FILE_ATTRIBUTE_READONLY : attributes))
            failHost("write the attributes of", host);
        if (readOnlyFile && chmod(host.c_str(), 0444) != 0)
            failHost("write the attributes of", host);
    }

    bool leftOut(const std::string& name) const {
        return std::any_of(options_.leaveOut.begin(), options_.leaveOut.end(),
                           [&](const std::string& n) { return AnsiSameText(n, name); });
    }

    const NtfsVolume& volume_;
    ntfs_volume* vol_;
    fs::path target_;
    const NtfsExtractOptions& options_;
    NtfsExtractCounts counts_;
    std::vector<char> buffer_;
    std::unordered_map<u64, fs::path> extracted_; // files with several names, by MFT record
};

// Looked up by listing the root: the library's own lookup compares names with regard to case,
// and installations spell the folder "WINDOWS" as well.
bool HasWindowsFolder(const NtfsVolume& volume) {
    Inode root(ntfs_inode_open(volume.get(), FILE_root));
    Listing listing;
    s64 position = 0;
    if (!root || ntfs_readdir(root.get(), &position, &listing, CollectEntry) != 0)
        return false;
    for (const DirectoryEntry& entry : listing.entries) {
        if (!AnsiSameText(entry.name, "Windows"))
            continue;
        Inode windows(ntfs_inode_open(volume.get(), entry.reference));
        if (windows && (windows->mrec->flags & MFT_RECORD_IS_DIRECTORY))
            return true;
    }
    return false;
}

uint64_t ImageSize(int fd, const fs::path& image) {
    struct stat st;
    if (fstat(fd, &st) != 0)
        throw EImportError("cannot read " + image.string() + ": " + std::strerror(errno));
    if (S_ISBLK(st.st_mode)) {
        uint64_t size = 0;
        if (ioctl(fd, BLKGETSIZE64, &size) != 0)
            throw EImportError("cannot read " + image.string() + ": " + std::strerror(errno));
        return size;
    }
    if (!S_ISREG(st.st_mode))
        throw EImportError(image.string() + ": not a disk or partition image");
    return uint64_t(st.st_size);
}

int OpenImage(const fs::path& image) {
    // Read-only, and without moving the image's access time where the owner may ask that.
    int fd = open(image.c_str(), O_RDONLY | O_CLOEXEC | O_NOATIME);
    if (fd < 0 && errno == EPERM)
        fd = open(image.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw EImportError("cannot open " + image.string() + ": " + std::strerror(errno));
    return fd;
}

} // namespace

std::string NtfsExtractCounts::describe() const {
    std::string text = std::to_string(files) + " files, " + std::to_string(folders) + " folders";
    const auto add = [&](size_t n, const char* what) {
        if (n)
            text += ", " + std::to_string(n) + " " + what;
    };
    add(hardLinks, "further names of files");
    add(links, "links");
    add(linksReplaced, "links leading out, left empty");
    add(unreadable, "left out (encrypted, without local data, or named as the host cannot)");
    add(leftOut, "left out at the root");
    return text;
}

std::string NtfsExtraction::VolumeName(const fs::path& image, int partition) {
    return partition ? image.string() + " (partition " + std::to_string(partition) + ")"
                     : image.string();
}

NtfsExtraction ExtractNtfsImage(const fs::path& image, const fs::path& target,
                                const NtfsExtractOptions& options) {
    const FileDescriptor fd(OpenImage(image));
    const std::vector<DiskPartition> volumes =
        FindNtfsVolumes(fd.get(), ImageSize(fd.get(), image), image.string());
    std::optional<NtfsVolume> chosen;
    std::optional<EImportError> firstError;
    int partition = 0;
    std::string searched;
    for (const DiskPartition& p : volumes) {
        const std::string name = NtfsExtraction::VolumeName(image, p.number);
        searched += (searched.empty() ? "" : ", ") + name;
        try {
            chosen.emplace(fd.get(), p.offset, p.length, name);
        } catch (const EImportError& e) {
            if (!firstError)
                firstError = e;
            continue;
        }
        if (HasWindowsFolder(*chosen)) {
            partition = p.number;
            break;
        }
        chosen.reset();
    }
    if (!chosen) {
        if (firstError && volumes.size() == 1)
            throw *firstError;
        throw EImportError(searched + ": no Windows folder; not a Windows installation");
    }
    NtfsExtraction extraction;
    extraction.partition = partition;
    extraction.counts = Extractor(*chosen, fs::absolute(target), options).run();
    return extraction;
}

} // namespace platform
