#pragma once
// The secure erase of one host file, named by an open folder and a name in it: overwrite the
// whole content in place, rename the file to a random name of the same length, truncate it,
// remove it. Everything happens relative to the folder descriptor and never follows a link in
// the last place, so the erase cannot reach anything but the one directory entry it was given.
//
// Files that must not be overwritten are only removed: links (the link goes, its target stays),
// other non-regular files (a FIFO would block the writer), and files with more than one hard
// link (overwriting would destroy the data the other names still show).
#include "engine/hostlib/DeletionResult.h"

#include <cstdint>
#include <functional>
#include <string>

struct TEraseOptions {
    int passes = 1; // passes of random data
    // Files larger than this report progress after every block.
    uint64_t progressThreshold = 4u << 20;
    // Called with bytes done and bytes to do over all passes; answering false cancels.
    std::function<bool(uint64_t done, uint64_t total)> onProgress;
};

struct TEraseOutcome {
    TDeletionResult code = drSuccess;
    int cause = 0; // the errno behind a failure, 0 when there is none
};

TEraseOutcome EraseFileAt(int folderFd, const std::string& name, const TEraseOptions& options);
