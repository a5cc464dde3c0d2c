#pragma once
// What the file and folder deletions need to know of one entry before they destroy it: is it a
// folder, is it a link, how many names does it have. A link is removed as a link; a file with
// more than one name (another may lie outside the machine) keeps its attributes and is only
// unlinked by the deletion library.
#include "platform/machine/Machine.h"

#include <cstdint>
#include <string>

struct TEntryFacts {
    bool found = false;       // the entry exists (a dangling link exists too)
    bool isLink = false;      // a symbolic link in the last place
    bool isDirectory = false; // a folder, not a link to one
    uint32_t names = 0;       // hard links of the entry itself

    // Its attributes are never changed before a deletion: a link's are its target's, a file
    // with several names shares them with names that may lie outside the machine.
    bool keepsItsAttributes() const { return isLink || names > 1; }
};

TEntryFacts InspectEntry(platform::Machine& machine, const std::string& path);
