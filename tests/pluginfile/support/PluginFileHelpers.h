#pragma once
// Small helpers for the plug-in file tests.
#include "common/StringList.h"
#include "pluginfile/ENCBIGINI.h"

#include <string>

// The written form (ReadAll) as one text, lines joined by "\n".
inline std::string readAllText(TEncIniFile& ini) {
    TStringList lines;
    ini.ReadAll(lines);
    std::string out;
    for (const auto& item : lines)
        out += item.text + "\n";
    return out;
}

// Switches as the script engine sets them: all five on.
inline void setEngineSwitches(TEncIniFile& ini) {
    ini.SetFlagDropCommentLines(true);
    ini.SetFlagFilterOutInvalid(true);
    ini.SetFlagDropWhiteSpace(true);
    ini.SetFlagDropApostrophes(true);
    ini.SetFlagTrimRight(true);
}
