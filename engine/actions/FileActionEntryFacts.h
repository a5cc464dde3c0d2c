#pragma once
// What the file and folder deletions need to know of one entry before they destroy it: is it a
// folder, is it a link, and which path does it really have. A path may pass through a link to a
// folder elsewhere on the machine ("C:\Temp\docs" leading to "C:\Users\User\Documents"); the
// protected items name real places, so a deletion tests the real path as well as the path it
// was given (IsProtectedEntry).
#include "common/StringList.h"
#include "platform/machine/Machine.h"

#include <string>

class TMagicCleaner;

struct TEntryFacts {
    bool found = false;       // the entry exists (a dangling link exists too)
    bool isLink = false;      // a symbolic link in the last place
    bool isDirectory = false; // a folder, not a link to one
    std::string realPath;     // the Windows path with every link on the way resolved; the
                              // entry itself stays as named. Empty when not asked or unknown.
};

TEntryFacts InspectEntry(platform::Machine& machine, const std::string& path, bool withRealPath);

// IsProtected for the path as given and, when it differs, for the real path of `facts`.
bool IsProtectedEntry(TMagicCleaner& engine, const std::string& path, const TEntryFacts& facts,
                      const TStringList& protectedItems);
