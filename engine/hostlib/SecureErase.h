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
#include <vector>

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

// One file of a group erase: a folder descriptor and a name in it, as EraseFileAt takes them.
struct TEraseTarget {
    int folderFd = -1;
    std::string name;
};

// Erases a group of files, each as EraseFileAt erases it and with the same outcome, with the
// disk waits of the group overlapped: the files are overwritten, all are pushed to the disk
// together, and only then, in the group's order, does each name go. A file whose overwrite or
// push fails keeps its name and gets its failure; the others are not affected. Large files,
// links and files with several names are erased alone, as EraseFileAt does, in their turn.
//
// `outcomes` gets one outcome per target, filled as they are settled: when beforeRemoval(index)
// is called, right before the name of that file goes (or its erase alone starts), the outcomes
// of every file before it are final.
void EraseFilesAt(const std::vector<TEraseTarget>& targets, const TEraseOptions& options,
                  std::vector<TEraseOutcome>& outcomes,
                  const std::function<void(std::size_t index)>& beforeRemoval);
