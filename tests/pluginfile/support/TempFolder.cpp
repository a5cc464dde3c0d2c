/*
 * Writes and reads whole files in the test's folder byte for byte, and counts what sits directly
 * inside it; file() builds every path from the folder path and the name.
 */
#include "TempFolder.h"

#include <dirent.h>
#include <fstream>
#include <sstream>

std::string TempFolder::write(std::string_view name, std::string_view bytes) const {
    const std::string p = file(name);
    // The temporary stream is flushed and closed at the end of the statement, so the bytes are on
    // disk before the path is returned.
    std::ofstream(p, std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return p;
}

std::string TempFolder::read(std::string_view name) const {
    std::ifstream in(file(name), std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

int TempFolder::entryCount() const {
    int count = 0;
    if (DIR* dir = opendir(path_.c_str())) {
        // readdir also lists "." and "..", which are skipped, so an empty folder counts 0; a
        // folder that cannot be opened counts 0 as well.
        while (dirent* e = readdir(dir))
            if (std::string_view(e->d_name) != "." && std::string_view(e->d_name) != "..")
                ++count;
        closedir(dir);
    }
    return count;
}
