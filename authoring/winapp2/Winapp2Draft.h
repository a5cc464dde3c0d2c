#pragma once
// The plug-in being built from one Winapp2.ini entry, filled key kind by key kind.
#include "authoring/winapp2/Winapp2Source.h"

#include <string>
#include <vector>

struct Winapp2Draft {
    std::vector<std::string> indicators;
    // Action lines; a line that starts with ";" is a comment written before the next action.
    std::vector<std::string> actions;
    std::vector<std::string> protects;
    std::vector<std::string> notes;
    std::string refusal; // set: the entry is not converted
    bool adminRequired = false;

    void Refuse(std::string reason) {
        if (refusal.empty())
            refusal = std::move(reason);
    }
    void Note(const Winapp2Key& key, const std::string& text) {
        notes.push_back(key.name + ": " + text);
    }
};

// Each adds the lines of its key kind to the draft.
void ConvertDetections(const Winapp2Entry& entry, Winapp2Draft& draft);
void ConvertDetectOS(const Winapp2Entry& entry, Winapp2Draft& draft);
void ConvertFileKeys(const Winapp2Entry& entry, Winapp2Draft& draft);
void ConvertRegKeys(const Winapp2Entry& entry, Winapp2Draft& draft);
void ConvertExcludeKeys(const Winapp2Entry& entry, Winapp2Draft& draft);
// The catalog number for "Parent=" from LangSecRef or Section.
int Winapp2CatalogNumber(const Winapp2Entry& entry);
// The name-based plug-in ID: the same name gives the same ID on every import.
std::string Winapp2PluginId(const std::string& name);
// The entry's name as a file name (characters a file name cannot hold replaced), with ".sig".
std::string Winapp2FileName(const std::string& name);
// The text survives the plug-in file's code page (cp1252) unchanged.
bool FitsPluginCodePage(const std::string& text);
