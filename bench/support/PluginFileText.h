#pragma once
// A generated plug-in file of `sections` sections of 50 keys (about 10 KB a section), and its
// load as the script engine reads plug-ins (TEncBigIniFile with the engine's switches).
#include "pluginfile/ENCBIGINI.h"

#include <cstddef>
#include <string>

namespace bench_support {

constexpr int kPluginKeysPerSection = 50;
// inih's stock build reads lines of at most 200 bytes; the generated lines stay below that.
constexpr std::size_t kPluginLineLength = 196;

inline std::string GeneratePluginText(int sections) {
    std::string out;
    out.reserve(std::size_t(sections) * kPluginKeysPerSection * (kPluginLineLength + 2) +
                std::size_t(sections) * 32);
    for (int s = 1; s <= sections; ++s) {
        out += "[" + std::to_string(s) + "]\r\n";
        for (int k = 1; k <= kPluginKeysPerSection; ++k) {
            std::string line;
            switch (k % 5) {
            case 0:
                line = "Action" + std::to_string(k) + "=file|%LOCALAPPDATA%\\Vendor\\Cache|*.tmp";
                break;
            case 1:
                line = "Name" + std::to_string(k) + " = \"Plug-In " + std::to_string(s) + "\"";
                break;
            case 2:
                line = "Indicator" + std::to_string(k) + "=reg|HKCU\\Software\\Vendor|Path";
                break;
            case 3:
                line = "Protected" + std::to_string(k) + "=%WINDIR%\\System32\\*";
                break;
            default:
                line = "Help" + std::to_string(k) + "=Removes temporary files  ";
            }
            line.resize(kPluginLineLength, 'x');
            out += line + "\r\n";
        }
    }
    return out;
}

// The number of sections read.
inline int LoadPluginAsTheEngineDoes(const std::string& path) {
    TEncBigIniFile ini;
    ini.SetFlagDropCommentLines(true);
    ini.SetFlagFilterOutInvalid(true);
    ini.SetFlagDropWhiteSpace(true);
    ini.SetFlagDropApostrophes(true);
    ini.SetFlagTrimRight(true);
    ini.SetFileName(path);
    return ini.SectionNames().Count();
}

} // namespace bench_support
