#pragma once
// One directory search (FindFirstFile / FindNextFile / FindClose). Names and the directory bit
// come from the directory listing itself; size, times and the other attributes are read from
// disk only when asked for, once per entry, so a walk over names costs no stat per file. A listed
// entry's status is one statx relative to the open folder (size, mode, the three times), and its
// extended attributes are read only where one is set.
#include "platform/files/FileConstants.h"
#include "platform/files/StoredFileFacts.h"
#include "platform/files/WildcardMask.h"
#include "platform/files/WindowsPath.h"

#include <cstdint>
#include <dirent.h>
#include <memory>
#include <optional>
#include <string>
#include <sys/stat.h>

namespace platform {

class HostPathResolver;

class FindSearch {
public:
    ~FindSearch();
    FindSearch(const FindSearch&) = delete;
    FindSearch& operator=(const FindSearch&) = delete;

    // Moves to the next matching entry; false with ERROR_NO_MORE_FILES after the last.
    bool next();

    // The current entry. "." and ".." are listed in every folder but a drive root.
    const std::string& name() const { return name_; }
    // A folder, or a link to one (whose attributes say so, as Windows reports a link).
    bool isDirectory() const { return isDirectory_; }
    // A symbolic link (a junction on Windows): an entry of its own, with the reparse-point
    // attribute. A walk lists it and never descends into it.
    bool isLink() const { return isLink_; }
    // A link that leads nowhere: dangling, or out of every drive. Its details are the link's own.
    bool leadsNowhere() const { return leadsOutside_; }
    uint32_t attributes();
    uint64_t size();
    FILETIME creationTime();
    FILETIME lastAccessTime();
    FILETIME lastWriteTime();

    // A search over everything in the current entry, a folder this listing named that is no
    // link, opened relative to the open listing so that no path is resolved again. Null when
    // that is not possible (the entry is gone or was swapped for a link, or its name is one a
    // path cannot hold as written); the caller then searches by path.
    std::unique_ptr<FindSearch> searchCurrentFolder();

private:
    friend class FileSystem;
    FindSearch(HostPathResolver& resolver, WindowsPath folder, std::string hostFolder,
               std::string mask);
    bool openListing();
    bool startListing(int fd);
    bool take(std::string_view name, unsigned char type);
    const std::string& hostEntry();
    bool loadStat();
    const StoredFileFacts& storedFacts();

    HostPathResolver& resolver_;
    WindowsPath folder_;
    std::string hostFolder_;
    WildcardMask mask_;
    // The open folder and the part of its listing read but not yet taken (getdents64 records).
    int listingFd_ = -1;
    std::unique_ptr<char[]> records_;
    std::size_t recordsPos_ = 0;
    std::size_t recordsEnd_ = 0;

    std::string name_;
    bool isDirectory_ = false;
    bool isLink_ = false;
    std::string hostEntry_; // where the entry's details are read; built when first asked for
    bool hostEntryKnown_ = false;
    bool leadsOutside_ = false; // a link out of the drives: its details are the link's own
    std::optional<struct stat> stat_;
    std::optional<FILETIME> birth_; // the birth time, when the statx of the entry gave one
    std::optional<StoredFileFacts> stored_;
    std::optional<uint32_t> attributes_;
};

} // namespace platform
