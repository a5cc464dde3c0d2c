#pragma once
// A fresh folder under $TMPDIR (or /tmp) for one test, removed with everything in it at the end.
// Read-only entries a test leaves behind are made removable first; links are removed, never
// followed.
#include <filesystem>
#include <string>
#include <string_view>

namespace test_support {

class TempFolder {
public:
    // The folder's name starts with `prefix`; its path is canonical (no links in it).
    explicit TempFolder(std::string_view prefix = "tralvine-test");
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::string str() const { return path_.string(); }

private:
    std::filesystem::path path_;
};

} // namespace test_support
