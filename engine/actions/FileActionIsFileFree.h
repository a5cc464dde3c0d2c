#pragma once
// IsFileFree: the test every file passes before it is handed to the deletion library. Clears
// the read-only, hidden and system attributes (the library could not open such a file for
// writing), then asks whether the file can be opened for reading and writing with no sharing.
// A file that is not free gets its attributes back; a free one keeps them cleared, since it is
// about to be destroyed. A failure to read or change the attributes answers false. A link or a
// file with more than one name keeps its attributes (another name may lie outside the machine).
#include "platform/files/OpenFileSnapshot.h"
#include "platform/machine/Machine.h"

#include <string>

// `snapshot` answers which files other processes hold; without one the test scans for this
// file alone (a full scan of the process table per file, so callers with many files pass one).
bool IsFileFree(platform::Machine& machine, const std::string& path,
                const platform::OpenFileSnapshot* snapshot = nullptr);
