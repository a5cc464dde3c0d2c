/*
 * Makes a unique folder with mkdtemp under TMPDIR, or /tmp when that is unset or empty, and
 * removes it recursively on destruction. Before removing, it gives the owner full rights on every
 * entry that is not a link.
 */
#include "tests/support/TempFolder.h"

#include <cstdlib>
#include <stdexcept>

namespace test_support {

TempFolder::TempFolder(std::string_view prefix) {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern =
        std::string(tmp && *tmp ? tmp : "/tmp") + "/" + std::string(prefix) + "-XXXXXX";
    // mkdtemp replaces the XXXXXX in pattern's own buffer, so pattern then holds the path made.
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed for " + pattern);
    // canonical resolves any link on the way, such as a temporary folder that is itself a link.
    path_ = std::filesystem::canonical(pattern);
}

TempFolder::~TempFolder() {
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(path_, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        std::error_code ignored;
        if (!it->is_symlink(ignored)) // never change what a link points to
            std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, ignored);
    }
    // Errors land in ec, so the destructor never throws.
    std::filesystem::remove_all(path_, ec);
}

} // namespace test_support
