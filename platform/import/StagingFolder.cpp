/*
 * Builds a machine in a hidden sibling of the target named ".NAME.importing-PID", e.g.
 * /m/.win.importing-4711 for /m/win, and renames it onto the target only when moveIntoPlace is
 * called; otherwise the destructor deletes it and everything inside.
 */
#include "platform/import/StagingFolder.h"

#include "platform/import/ImportError.h"

#include <string>
#include <unistd.h>

namespace platform {

namespace fs = std::filesystem;

StagingFolder::StagingFolder(const fs::path& target)
    : target_(fs::absolute(target).lexically_normal()) {
    if (!target_.has_filename()) // "DIR/"
        target_ = target_.parent_path();
    std::error_code ec;
    // symlink_status looks at a link itself, so a symbolic link at the target counts as existing
    // and not a folder, and is refused.
    if (fs::exists(fs::symlink_status(target_, ec)) &&
        !(fs::is_directory(fs::symlink_status(target_, ec)) && fs::is_empty(target_, ec)))
        throw EImportError(target_.string() + ": exists already and is not an empty folder");
    fs::create_directories(target_.parent_path(), ec);
    path_ = target_.parent_path() /
            ("." + target_.filename().string() + ".importing-" + std::to_string(getpid()));
    // Clears a leftover of an earlier run with the same process id.
    fs::remove_all(path_, ec);
    if (!fs::create_directory(path_, ec))
        throw EImportError("cannot create " + path_.string() + ": " + ec.message());
}

StagingFolder::~StagingFolder() {
    if (!done_) {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
}

void StagingFolder::moveIntoPlace() {
    std::error_code ec;
    if (fs::is_directory(fs::symlink_status(target_, ec)))
        fs::remove(target_, ec); // empty, as the constructor found it
    fs::rename(path_, target_, ec);
    if (ec)
        throw EImportError("cannot move the machine to " + target_.string() + ": " + ec.message());
    done_ = true;
}

} // namespace platform
