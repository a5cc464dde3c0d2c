#pragma once
// The import of a Winapp2.ini file into a folder of plug-in files, one per entry, with a report
// line for every entry that was not converted or was converted with a note.
#include "authoring/winapp2/Winapp2Conversion.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

struct Winapp2ImportOptions {
    std::filesystem::path outFolder; // created when missing
    std::string onlyPattern;         // mask over entry names ("*" "?", ignoring case); empty: all
    bool force = false;              // replace existing files
};

struct Winapp2ImportReport {
    int converted = 0; // written, notes or not
    int withNotes = 0; // of them, with notes
    int notConverted = 0;
    int skippedExisting = 0;        // converted but not written: the file exists and no force
    std::vector<std::string> lines; // one per entry worth a word, in file order
    std::string Summary() const;
};

// Nothing when the file cannot be read or holds no entry. Raises when the folder cannot be
// created.
std::optional<Winapp2ImportReport> ImportWinapp2File(const std::filesystem::path& file,
                                                     const Winapp2ImportOptions& options);
// Writes one converted plug-in as a plug-in file (cp1252, CR LF), replacing what was there.
void WriteWinapp2Plugin(const Winapp2Conversion& conversion, const std::filesystem::path& file);
