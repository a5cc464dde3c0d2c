#include "platform/sandbox/PrivateOverlay.h"

#include "platform/sandbox/PrivateNamespace.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace platform {

namespace fs = std::filesystem;

namespace {

std::string FdPath(int fd) {
    return "/proc/self/fd/" + std::to_string(fd);
}

} // namespace

fs::path OverlayUpperFolder(const fs::path& layers) {
    return layers / "upper";
}

fs::path OverlayLowerFolder(const fs::path& layers) {
    return layers / "lower";
}

std::optional<std::string> EnterPrivateOverlay(const fs::path& folder, const fs::path& layers) {
    std::error_code error;
    for (const char* part : {"upper", "work", "lower"})
        if (!error)
            fs::create_directory(layers / part, error);
    if (error)
        return "cannot make the overlay's folders in " + layers.string() + ": " + error.message();

    if (const std::optional<std::string> refused = EnterPrivateUserAndMountNamespace())
        return refused;

    // The layers are named through descriptors, so no character of their paths can change
    // what the mount options say.
    const int lower = open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    const int upper = open((layers / "upper").c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    const int work = open((layers / "work").c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (lower < 0 || upper < 0 || work < 0)
        return ErrnoReason("cannot open the overlay's folders");
    // The folder as it is, read-only, where the preview's own reading of it finds it (a path
    // through a descriptor would lead a reader that resolves links into the overlay).
    const fs::path beneath = OverlayLowerFolder(layers);
    if (mount(folder.c_str(), beneath.c_str(), nullptr, MS_BIND | MS_REC, nullptr) != 0 ||
        mount(nullptr, beneath.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) != 0)
        return ErrnoReason("cannot show the folder beneath the overlay");
    const std::string options =
        "lowerdir=" + FdPath(lower) + ",upperdir=" + FdPath(upper) + ",workdir=" + FdPath(work);
    // Inside a user namespace the overlay keeps its own facts in user.* attributes. The upper
    // folder is thrown away afterwards, so syncing it would only wait for the disk: a volatile
    // overlay ignores syncs (a run's secure overwrites sync every pass).
    bool mounted = false;
    for (const char* extra : {",userxattr,volatile", ",userxattr", ",volatile", ""})
        if (!mounted)
            mounted =
                mount("overlay", folder.c_str(), "overlay", 0, (options + extra).c_str()) == 0;
    if (!mounted)
        return ErrnoReason("the kernel refuses an overlay mount over " + folder.string());
    close(lower);
    close(upper);
    close(work);
    return std::nullopt;
}

void RemoveOverlayLayers(const fs::path& layers) {
    std::error_code error;
    for (const fs::path& inner : {layers / "work" / "work", layers / "work" / "index"})
        if (fs::is_directory(fs::symlink_status(inner, error)))
            chmod(inner.c_str(), 0700);
    fs::remove_all(layers, error);
}

bool PrivateOverlayAvailable() {
    static const bool available = [] {
        std::error_code error;
        const fs::path probe =
            fs::temp_directory_path(error) / ("tralvine-overlay-probe-" + std::to_string(getpid()));
        fs::create_directories(probe / "lower", error);
        fs::create_directories(probe / "layers", error);
        if (error)
            return false;
        const pid_t child = fork();
        if (child == 0) {
            _exit(EnterPrivateOverlay(probe / "lower", probe / "layers") ? 1 : 0);
        }
        int status = 0;
        const bool entered = child > 0 && waitpid(child, &status, 0) == child &&
                             WIFEXITED(status) && WEXITSTATUS(status) == 0;
        RemoveOverlayLayers(probe / "layers");
        fs::remove_all(probe, error);
        return entered;
    }();
    return available;
}

} // namespace platform
