/*
 * Copies a host folder tree into a target folder that does not yet exist, through the recursion of
 * Copier's tree and entry: folders are made again, regular files copied by CopyHostFileContent,
 * relative links that stay inside the source kept as links, and other links replaced by an empty
 * folder or by nothing. Every failure throws EImportError with the errno text and ends the copy.
 * Names in leaveOut are skipped only directly under the source root; the counts of each kind build
 * up in Copier::counts, which CopyDrive returns.
 */
#include "platform/import/DriveCopy.h"

#include "common/FileDescriptor.h"
#include "common/Text.h"
#include "platform/files/HostFileCopy.h"
#include "platform/import/ImportError.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace platform {
namespace {

[[noreturn]] void Fail(const std::string& what, const std::string& path) {
    throw EImportError("cannot " + what + " " + path + ": " + std::strerror(errno));
}

void KeepModeAndTimes(const std::string& from, const std::string& to, const struct stat& st) {
    CopyUserExtendedAttributes(from, to);
    chmod(to.c_str(), st.st_mode & 07777);
    const timespec times[2] = {st.st_atim, st.st_mtim};
    utimensat(AT_FDCWD, to.c_str(), times, 0);
}

// Listing a folder moves its access time unless the owner asks not to (O_NOATIME).
DIR* OpenFolderForReading(const std::string& path) {
    constexpr int kFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    int fd = open(path.c_str(), kFlags | O_NOATIME);
    // O_NOATIME is refused with EPERM to a process that neither owns the folder nor holds the
    // privilege, so the open is tried once more without it.
    if (fd < 0 && errno == EPERM)
        fd = open(path.c_str(), kFlags);
    if (fd < 0)
        return nullptr;
    DIR* dir = fdopendir(fd);
    // fdopendir owns fd only when it succeeds, so on failure the descriptor is closed here.
    if (!dir)
        close(fd);
    return dir;
}

class Copier {
public:
    Copier(std::string sourceRoot, std::vector<std::string> leaveOut)
        : sourceRoot_(std::move(sourceRoot)), leaveOut_(std::move(leaveOut)) {}

    void tree(const std::string& from, const std::string& to) {
        struct stat st;
        if (lstat(from.c_str(), &st) != 0)
            Fail("read", from);
        // mkdir fails on an existing target, so no folder of the copy may exist beforehand; 0700
        // keeps it writable until its own mode is set.
        if (mkdir(to.c_str(), 0700) != 0)
            Fail("create", to);
        ++counts.folders;
        DIR* dir = OpenFolderForReading(from);
        if (!dir)
            Fail("read", from);
        struct Closer {
            DIR* dir;
            ~Closer() { closedir(dir); }
        } closer{dir};
        // readdir answers null both at the end and on error, and only errno tells them apart, so
        // it is cleared before the first call and again after each entry, whose copying may have
        // left it set.
        errno = 0;
        while (dirent* item = readdir(dir)) {
            const std::string name = item->d_name;
            if (name == "." || name == "..")
                continue;
            if (from == sourceRoot_ && leftOut(name)) {
                ++counts.leftOut;
                continue;
            }
            entry(from + "/" + name, to + "/" + name);
            errno = 0;
        }
        if (errno != 0)
            Fail("read", from);
        // Last, so copying the entries can no longer change the folder's times, and a mode without
        // write permission is set only once nothing more is created in the folder.
        KeepModeAndTimes(from, to, st);
    }

    DriveCopyCounts counts;

private:
    void entry(const std::string& source, const std::string& target) {
        struct stat st;
        if (lstat(source.c_str(), &st) != 0)
            Fail("read", source);
        // lstat reports a link as a link, never its target; FIFOs, devices, sockets and the like
        // are only counted as skipped.
        if (S_ISDIR(st.st_mode))
            tree(source, target);
        else if (S_ISREG(st.st_mode))
            file(source, target, st);
        else if (S_ISLNK(st.st_mode))
            link(source, target);
        else
            ++counts.skipped;
    }

    void file(const std::string& source, const std::string& target, const struct stat& st) {
        FileDescriptor in(OpenHostFileForReading(source));
        if (in.get() < 0)
            Fail("read", source);
        FileDescriptor out(open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
        if (out.get() < 0)
            Fail("create", target);
        switch (CopyHostFileContent(in.get(), out.get())) {
        case ContentCopy::Cloned:
            ++counts.reflinked;
            break;
        case ContentCopy::Copied:
            ++counts.copied;
            break;
        case ContentCopy::ReadFailed:
            // Fail never returns, so neither case needs a break.
            Fail("read", source);
        case ContentCopy::WriteFailed:
            Fail("write", target);
        }
        KeepModeAndTimes(source, target, st);
    }

    // Whether a relative link's target lies inside the source, taken by its text: the folders
    // on the way are the source's own (never links, which the copy does not enter), and a link
    // the target names in turn is judged by itself, so in the copy a chain of links ends inside
    // it. A target that does not exist is judged all the same.
    bool staysInside(const std::string& linkPath, const std::string& destination) const {
        // lexically_normal works on the text alone: a link at "/src/a/l" to "../b" gives "/src/b",
        // inside, while "../../etc" gives "/etc", outside.
        const std::string target =
            (std::filesystem::path(linkPath).parent_path() / destination).lexically_normal();
        // The "/" after the root keeps a sibling such as "/src2" from counting as inside "/src".
        return target == sourceRoot_ || target.starts_with(sourceRoot_ + "/");
    }

    void link(const std::string& source, const std::string& target) {
        char text[4096];
        const ssize_t length = readlink(source.c_str(), text, sizeof text - 1);
        if (length < 0)
            Fail("read the link", source);
        std::string destination(text, static_cast<size_t>(length));
        if (!destination.starts_with('/') && staysInside(source, destination)) {
            if (symlink(destination.c_str(), target.c_str()) != 0)
                Fail("create the link", target);
            ++counts.links;
            return;
        }
        // Absolute or leading out: the folder it stood for, empty, where it named a folder.
        struct stat st;
        // stat follows the link, so a link to a folder becomes an empty folder; one to a file, or
        // to nothing, leaves no entry but is still counted.
        if (stat(source.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
            if (mkdir(target.c_str(), 0755) != 0)
                Fail("create", target);
        }
        ++counts.linksReplaced;
    }

    bool leftOut(const std::string& name) const {
        for (const std::string& item : leaveOut_)
            if (SameTextAscii(item, name))
                return true;
        return false;
    }

    std::string sourceRoot_;
    std::vector<std::string> leaveOut_;
};

} // namespace

std::string DriveCopyCounts::describe() const {
    // With 3 reflinked and 2 copied files in 4 folders, describe gives "reflinked and plain copy
    // (5 files, 4 folders)".
    const char* kind = reflinked && copied ? "reflinked and plain copy"
                       : reflinked         ? "reflinked copy"
                       : copied            ? "plain copy"
                                           : "copy";
    std::string text = std::string(kind) + " (" + std::to_string(reflinked + copied) + " files, " +
                       std::to_string(folders) + " folders";
    if (leftOut)
        text += ", " + std::to_string(leftOut) + " left out";
    if (linksReplaced)
        text += ", " + std::to_string(linksReplaced) + " links leading outside left out";
    return text + ")";
}

DriveCopyCounts CopyDrive(const std::filesystem::path& source, const std::filesystem::path& target,
                          const std::vector<std::string>& leaveOut) {
    std::error_code ec;
    // canonical resolves links and dots, so sourceRoot_ is the real, normalised path that
    // staysInside compares against.
    const auto root = std::filesystem::canonical(source, ec);
    if (ec || !std::filesystem::is_directory(root))
        throw EImportError(source.string() + ": no folder to copy the drive from");
    Copier copier(root.string(), leaveOut);
    copier.tree(root.string(), target.string());
    return copier.counts;
}

} // namespace platform
