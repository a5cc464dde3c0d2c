#pragma once
// The conversion of one Winapp2.ini entry into a plug-in of our format that runs the same way.
// A key that cannot be expressed is left out with a note, one that can be expressed only partly
// becomes the narrower form with a note; an entry that would then delete more than its rule
// asks (an exclusion or a detection that cannot be kept), or nothing at all, is refused with
// the reason. Nothing here touches a file.
#include "authoring/winapp2/Winapp2Source.h"

#include <string>
#include <vector>

struct Winapp2Conversion {
    bool converted = false;
    std::string name;               // the plug-in's name: the entry's name without " *"
    std::string refusal;            // why the entry was not converted
    std::vector<std::string> notes; // what was narrowed or left out
    std::vector<std::string> lines; // the lines of the plug-in's section "[1]", header excluded
    std::string fileName;           // the entry's name made safe, with ".sig"
    std::string id;                 // the name-based GUID
};

Winapp2Conversion ConvertWinapp2Entry(const Winapp2Entry& entry);

// The whole plug-in file: "[1]", the lines, an empty line.
std::vector<std::string> Winapp2PluginText(const Winapp2Conversion& conversion);
