#pragma once
// The file system of one sandboxed machine: Windows paths over the host folders of its drives,
// with the behaviour and error codes of the Win32 file functions. Failures answer false (or
// INVALID_FILE_ATTRIBUTES, or null) and set the thread's last error (platform/errors).
//
// Containment: every host path this class touches or hands out lies inside a mapped drive
// folder. A symbolic link that leads out of every drive is never followed (ERROR_ACCESS_DENIED).
// A file with more than one hard link may have names outside the machine: its attributes, mode
// and times are never changed (ERROR_ACCESS_DENIED); it can still be deleted, moved or replaced.
// Host paths handed out are checked when handed out; a host process that swaps folders for links
// afterwards is outside what this layer can guard.
#include "platform/files/DriveMap.h"
#include "platform/files/FileConstants.h"
#include "platform/files/FileFind.h"
#include "platform/files/HostFileMetadata.h"
#include "platform/files/HostPathResolver.h"
#include "platform/files/OpenFileSnapshot.h"
#include "platform/files/StandardUserRights.h"
#include "platform/files/WindowsPath.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The facts of the process token that decide file rights.
struct FileToken {
    bool elevated = false;
    std::string userName;
};

// Records one delete-at-restart or rename-at-restart operation in the registry value Windows
// keeps for them (PendingFileRenameOperations), given as the two strings that go into it:
// source "\??\C:\dir\file", target "" to delete or "!\??\C:\new" / "\??\C:\new" to rename ("!"
// marks MOVEFILE_REPLACE_EXISTING). Answers a Windows code (5 without the right to write HKLM).
using DelayedRenameRecorder =
    std::function<uint32_t(const std::string& source, const std::string& target)>;

// GetDiskFreeSpace and GetDiskFreeSpaceEx together.
struct DiskSpace {
    uint64_t freeBytesAvailableToCaller = 0;
    uint64_t totalBytes = 0;
    uint64_t totalFreeBytes = 0;
    uint32_t sectorsPerCluster = 0;
    uint32_t bytesPerSector = 0;
};

enum class Access { Read, Change };

class FileSystem {
public:
    FileSystem(DriveMap drives, FileToken token, DelayedRenameRecorder recordDelayedRename,
               SystemFolderLayout layout = {});

    const DriveMap& drives() const { return resolver_.drives(); }
    FileToken token() const;
    void setToken(FileToken token);

    // --- Paths. The current folder starts at the system drive's root.
    std::string currentFolder() const;
    bool setCurrentFolder(std::string_view path); // must be an existing folder
    // GetFullPathName: the normalised absolute form, without asking the disk.
    std::optional<WindowsPath> fullPath(std::string_view path) const;
    // The host path for a caller that opens the file itself (INI files, the deletion library).
    // With Access::Change the token's rights are checked. ForCreate: the parent must exist.
    std::optional<std::string> resolve(std::string_view path, Access access,
                                       ResolveMode mode = ResolveMode::Existing,
                                       FinalLink link = FinalLink::Follow);

    // --- Facts about one object (links followed).
    // GetFinalPathNameByHandle: the path of an existing object with every link on the way, and
    // in the last place, resolved ("C:\Temp\docs\a.txt" -> "C:\Users\User\Documents\a.txt").
    std::optional<std::string> finalPathName(std::string_view path);
    // The number of names (hard links) of the file; 0 with the last error set when unknown.
    uint32_t numberOfLinks(std::string_view path);
    bool fileExists(std::string_view path);      // a file, not a folder
    bool directoryExists(std::string_view path); // a folder
    uint32_t getFileAttributes(std::string_view path);
    bool setFileAttributes(std::string_view path, uint32_t attributes);
    bool getFileTimes(std::string_view path, FileTimes& times);
    bool setFileTimes(std::string_view path, std::optional<FILETIME> creation,
                      std::optional<FILETIME> lastAccess, std::optional<FILETIME> lastWrite);
    bool getDiskFreeSpace(std::string_view path, DiskSpace& space);

    // --- Searching. Null with ERROR_PATH_NOT_FOUND (no such folder), ERROR_FILE_NOT_FOUND (no
    // match) or a path error; otherwise positioned on the first match.
    std::unique_ptr<FindSearch> findFirst(std::string_view pattern);

    // --- Changes.
    bool createDirectory(std::string_view path);
    bool forceDirectories(std::string_view path); // with every missing parent
    bool deleteFile(std::string_view path);
    bool removeDirectory(std::string_view path);
    bool moveFile(std::string_view source, std::string_view target); // MOVEFILE_COPY_ALLOWED
    // An empty target with MOVEFILE_DELAY_UNTIL_REBOOT deletes the source at restart.
    bool moveFileEx(std::string_view source, std::string_view target, uint32_t flags);
    // A link at the target is replaced, never written through.
    bool copyFile(std::string_view source, std::string_view target, bool failIfExists);

    // --- Whole-file content, for small files that are read and rewritten as one (INI and
    // preference files). writeFile creates the file or replaces its content in one step: the
    // bytes go to a new file beside it that is renamed into place, so a failure leaves the old
    // content. An existing file keeps its attributes (archive added) and its creation time; a
    // read-only file, a
    // folder or anything else that is no regular file (a FIFO, a device) answers
    // ERROR_ACCESS_DENIED at once, as CreateFile does for a folder. A file of more than `maxBytes`
    // is not read (ERROR_FILE_TOO_LARGE).
    bool readFile(std::string_view path, std::string& bytes, uint64_t maxBytes = UINT64_MAX);
    bool writeFile(std::string_view path, std::string_view bytes);

    // --- The exclusive-open test: can the file be opened for reading and writing with no
    // sharing? ERROR_SHARING_VIOLATION when another process holds it open, mapped or locked;
    // ERROR_ACCESS_DENIED for a folder, a read-only file or a place the token may not change.
    // A snapshot answers many files from one scan of /proc.
    bool canOpenExclusively(std::string_view path, const OpenFileSnapshot* snapshot = nullptr);

private:
    // Parses against the current folder; false with the last error set.
    bool parse(std::string_view path, WindowsPath& out) const;
    bool mayChange(const WindowsPath& path, const std::string& hostPath) const;
    // The host path of an object whose attributes or times are to change; refuses a file with
    // more than one name.
    std::optional<std::string> resolveForMetadataChange(std::string_view path);
    std::optional<ResolvedPath> resolveParsed(const WindowsPath& path, ResolveMode mode,
                                              FinalLink link);
    bool createOneDirectory(const WindowsPath& path);
    bool moveOnDisk(const WindowsPath& source, const WindowsPath& target, uint32_t flags);
    bool recordDelayedMove(std::string_view source, std::string_view target, uint32_t flags);
    void forgetParentOf(const std::string& hostPath);

    HostPathResolver resolver_;
    DelayedRenameRecorder recordDelayedRename_;
    SystemFolderLayout layout_;
    mutable std::mutex stateMutex_; // token and current folder
    FileToken token_;
    WindowsPath currentFolder_;
};

} // namespace platform
