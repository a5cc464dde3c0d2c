#pragma once
// A fresh folder under $TMPDIR for one test, removed with everything in it afterwards.
#include <string>
#include <string_view>

class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& path() const { return path_; }
    std::string file(std::string_view name) const { return path_ + "/" + std::string(name); }
    std::string write(std::string_view name, std::string_view bytes) const; // answers the path
    std::string read(std::string_view name) const;
    int entryCount() const; // files and folders directly inside

private:
    std::string path_;
};
