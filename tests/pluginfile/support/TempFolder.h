#pragma once
// A fresh folder for one plug-in file test (removed with everything in it afterwards), with
// helpers that write and read its files.
#include "tests/support/TempFolder.h"

#include <string>
#include <string_view>

class TempFolder {
public:
    TempFolder() : folder_("tralvine-pluginfile") {}

    const std::string& path() const { return path_; }
    std::string file(std::string_view name) const { return path_ + "/" + std::string(name); }
    std::string write(std::string_view name, std::string_view bytes) const; // answers the path
    std::string read(std::string_view name) const;
    int entryCount() const; // files and folders directly inside

private:
    test_support::TempFolder folder_;
    std::string path_ = folder_.str();
};
