/*
 * Builds and tears down a throwaway copy of a machine folder under the host's temporary folder.
 * The constructor copies each drive's host folder into a drive_<letter> folder of the copy through
 * CopyTree. It then copies every other top-level file and folder, then the registry database
 * through SQLite's backup, and finally writes the machine's config with its drives pointed at the
 * new folders. CopyTree, CopyFile and CopyLink carry modes, times and extended attributes across,
 * and they rewrite absolute links into the machine folder. drives_ keeps each drive's copy and
 * source folder so sourceHostPath can map paths back, and the destructor deletes the whole
 * temporary folder.
 */
#include "platform/snapshot/ThrowawayMachineCopy.h"

#include "common/FileDescriptor.h"
#include "platform/files/HostFileCopy.h"
#include "platform/files/HostFileMetadata.h"
#include "platform/machine/MachineConfig.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sqlite3.h>
#include <stdexcept>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace platform {
namespace {

namespace fs = std::filesystem;

// Appends the text for the current errno, so it must be called right after the failing call. It is
// noreturn, so the cases in CopyFile that call it need no break.
[[noreturn]] void Fail(const std::string& what, const std::string& path) {
    throw std::runtime_error(what + " " + path + ": " + std::strerror(errno));
}

// The host cannot set birth times, so the copy keeps the machine's creation time the way the
// machine keeps a set one.
void KeepCreationTime(const std::string& from, const std::string& to) {
    // Only the creation time is written; the other two times are left to KeepTimesAndMode. If the
    // source's times cannot be read, the copy keeps whatever creation time the host gave it.
    FileTimes times;
    if (ReadTimes(from, times))
        WriteTimes(to, times.creation, std::nullopt, std::nullopt);
}

void KeepTimesAndMode(const std::string& from, const std::string& to, const struct stat& st) {
    // Attributes and creation time are written before chmod, while the copy still has the
    // owner-only mode it was created with; access and modification times come last, after every
    // other change.
    CopyUserExtendedAttributes(from, to);
    KeepCreationTime(from, to);
    chmod(to.c_str(), st.st_mode & 07777);
    const timespec times[2] = {st.st_atim, st.st_mtim};
    utimensat(AT_FDCWD, to.c_str(), times, 0);
}

void CopyFile(const std::string& from, const std::string& to, const struct stat& st) {
    FileDescriptor in(open(from.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (in.get() < 0)
        Fail("cannot read", from);
    // O_EXCL refuses to write into anything already at the target, and the 0600 mode holds only
    // until KeepTimesAndMode applies the source's mode.
    FileDescriptor out(open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (out.get() < 0)
        Fail("cannot create", to);
    switch (CopyHostFileContent(in.get(), out.get())) {
    case ContentCopy::Cloned:
    case ContentCopy::Copied:
        break;
    case ContentCopy::ReadFailed:
        Fail("cannot read", from);
    case ContentCopy::WriteFailed:
        Fail("cannot write copy of", from);
    }
    KeepTimesAndMode(from, to, st);
}

// A link keeps its target; a target that names a place inside the machine's folder by its
// absolute path is turned to the same place in the copy, so the copy never reaches the machine.
void CopyLink(const std::string& from, const std::string& to, const std::string& sourceRoot,
              const std::string& copyRoot) {
    char target[4096];
    const ssize_t length = readlink(from.c_str(), target, sizeof target - 1);
    if (length < 0)
        Fail("cannot read link", from);
    std::string text(target, static_cast<size_t>(length));
    // Example: with sourceRoot /m and copyRoot /t/machine, the target /m/drive_c/a becomes
    // /t/machine/drive_c/a. /mx/a stays as it is because the match needs the slash, and relative
    // targets never change.
    if (text == sourceRoot || text.starts_with(sourceRoot + "/"))
        text = copyRoot + text.substr(sourceRoot.size());
    if (symlink(text.c_str(), to.c_str()) != 0)
        Fail("cannot create link", to);
}

void CopyTree(const std::string& from, const std::string& to, const std::string& sourceRoot,
              const std::string& copyRoot) {
    struct stat st;
    if (lstat(from.c_str(), &st) != 0)
        Fail("cannot read", from);
    // Created owner-writable so its entries can be added; an existing folder is reused, and the
    // real mode comes only at the end.
    if (mkdir(to.c_str(), 0700) != 0 && errno != EEXIST)
        Fail("cannot create", to);
    DIR* dir = opendir(from.c_str());
    if (!dir)
        Fail("cannot read", from);
    struct Closer {
        DIR* dir;
        ~Closer() { closedir(dir); }
    } closer{dir};
    while (dirent* item = readdir(dir)) {
        const std::string name = item->d_name;
        if (name == "." || name == "..")
            continue;
        const std::string source = from + "/" + name;
        const std::string target = to + "/" + name;
        struct stat entry;
        if (lstat(source.c_str(), &entry) != 0)
            continue; // gone since it was listed
        // Folders recurse, links are recreated and regular files copied; sockets, devices and
        // other kinds are not copied.
        if (S_ISDIR(entry.st_mode))
            CopyTree(source, target, sourceRoot, copyRoot);
        else if (S_ISLNK(entry.st_mode))
            CopyLink(source, target, sourceRoot, copyRoot);
        else if (S_ISREG(entry.st_mode))
            CopyFile(source, target, entry);
    }
    // Done after the children, so creating them cannot overwrite the folder's modification time
    // and a read-only mode cannot block them.
    KeepTimesAndMode(from, to, st);
}

void CopyRegistry(const std::string& from, const std::string& to) {
    sqlite3* source = nullptr;
    sqlite3* target = nullptr;
    // Each later step runs only while rc is SQLITE_OK, so the first failure is the one reported.
    int rc = sqlite3_open_v2(from.c_str(), &source, SQLITE_OPEN_READONLY, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_open_v2(to.c_str(), &target, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                             nullptr);
    if (rc == SQLITE_OK) {
        sqlite3_busy_timeout(source, 5000);
        if (sqlite3_backup* backup = sqlite3_backup_init(target, "main", source, "main")) {
            sqlite3_backup_step(backup, -1);
            sqlite3_backup_finish(backup);
        }
        rc = sqlite3_errcode(target);
    }
    // The message is taken before closing; both handles are closed on every path, including when
    // an open failed.
    const std::string message = rc == SQLITE_OK ? "" : sqlite3_errstr(rc);
    sqlite3_close(source);
    sqlite3_close(target);
    if (rc != SQLITE_OK)
        throw std::runtime_error("cannot copy the registry " + from + ": " + message);
}

// Falls back to the path as given when it cannot be resolved, for instance when it does not exist.
std::string Canonical(const fs::path& path) {
    std::error_code error;
    const fs::path canonical = fs::canonical(path, error);
    return error ? path.string() : canonical.string();
}

bool IsRegistryFile(const std::string& name) {
    return name == "registry.db" || name == "registry.db-wal" || name == "registry.db-shm";
}

} // namespace

ThrowawayMachineCopy::ThrowawayMachineCopy(const fs::path& machineFolder) {
    const char* tmp = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset; mkdtemp fills in the X's in place, which is why pattern's
    // own buffer is passed.
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/tralvine-preview-XXXXXX";
    if (!mkdtemp(pattern.data()))
        Fail("cannot create", pattern);
    temporaryFolder_ = pattern;
    // A throwing constructor never runs the destructor, so the catch below removes the temporary
    // folder itself before rethrowing.
    try {
        const std::string sourceRoot = Canonical(machineFolder);
        copyFolder_ = temporaryFolder_ / "machine";
        const std::string copyRoot = copyFolder_.string();
        if (mkdir(copyRoot.c_str(), 0700) != 0)
            Fail("cannot create", copyRoot);

        MachineConfig config = MachineConfig::Read(machineFolder / "machine.ini");
        std::vector<std::string> driveFolders;
        for (DriveSetting& drive : config.drives) {
            const std::string from = Canonical(MachineConfig::DriveHostFolder(sourceRoot, drive));
            // Example: drive letter 'C' gets the folder drive_c in the copy, the name the
            // rewritten config then holds.
            drive.folder = std::string("drive_") + static_cast<char>(std::tolower(drive.letter));
            const std::string to = copyRoot + "/" + drive.folder;
            CopyTree(from, to, sourceRoot, copyRoot);
            drives_.emplace_back(to, from);
            // Kept canonical so the loop below recognizes a drive folder lying inside the machine
            // folder and does not copy it twice.
            driveFolders.push_back(from);
        }
        // Everything else the machine keeps in its folder (state of its facilities).
        for (const fs::directory_entry& entry : fs::directory_iterator(sourceRoot)) {
            const std::string name = entry.path().filename().string();
            const std::string path = Canonical(entry.path());
            if (name == "machine.ini" || IsRegistryFile(name) ||
                std::find(driveFolders.begin(), driveFolders.end(), path) != driveFolders.end())
                continue;
            // Links at this level are not copied at all; fs::copy_file throws on failure, which
            // the catch handles.
            if (entry.is_directory(/*follows links*/) && !entry.is_symlink())
                CopyTree(entry.path().string(), copyRoot + "/" + name, sourceRoot, copyRoot);
            else if (entry.is_regular_file() && !entry.is_symlink())
                fs::copy_file(entry.path(), copyRoot + "/" + name);
        }
        CopyRegistry(sourceRoot + "/registry.db", copyRoot + "/registry.db");
        config.write(copyFolder_ / "machine.ini");
    } catch (...) {
        std::error_code ignored;
        fs::remove_all(temporaryFolder_, ignored);
        throw;
    }
}

ThrowawayMachineCopy::~ThrowawayMachineCopy() {
    // Read-only folders would stop the removal: open them up first, never following a link.
    std::error_code ignored;
    // Every error is ignored because a destructor must not throw; owner rights are added only to
    // real folders, never through a link.
    for (auto it = fs::recursive_directory_iterator(temporaryFolder_, ignored);
         it != fs::recursive_directory_iterator(); it.increment(ignored))
        if (it->is_directory(ignored) && !it->is_symlink(ignored))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(temporaryFolder_, ignored);
}

std::string ThrowawayMachineCopy::sourceHostPath(const std::string& copyHostPath) const {
    // Example: with the pair (/t/machine/drive_c, /m/c), /t/machine/drive_c/a.txt gives
    // /m/c/a.txt. /t/machine/drive_cd/x matches nothing because the prefix must end at a slash.
    for (const auto& [copy, source] : drives_)
        if (copyHostPath == copy || copyHostPath.starts_with(copy + "/"))
            return source + copyHostPath.substr(copy.size());
    return {};
}

} // namespace platform
