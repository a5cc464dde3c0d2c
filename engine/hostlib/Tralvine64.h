#pragma once
// The host's secure-deletion library (libTralvine64.so): fnTralvine destroys one file of the
// process's current machine (platform::Machine::current(), which the front ends set at start
// and tests set for themselves). The path is a Windows path of that machine; it is resolved
// with the machine's containment and rights, so no call can reach a file outside the machine.
//
// A deletion overwrites the whole content in place with random data (one pass by default, in
// large blocks, each pass pushed to the disk), renames the file to a random name of the same
// length, truncates it and removes it. Links and other non-regular files, and files with
// several hard links, are only removed (see SecureErase.h).
#include "engine/hostlib/HostlibExport.h"

#include <cstdint>

// The callbacks a host may pass; the same types as the engine's. Texts are zero-terminated
// UTF-16.
using TProgressCallback = void (*)(const char16_t* inAktion, uint32_t ToDo, uint32_t done,
                                   uint32_t PercentDone, uint32_t dw1, uint32_t dw2);
using TErrorCallback = void (*)(const char16_t* inError, uint32_t ulKind, uint32_t ulErrorCode,
                                uint32_t dw1, uint32_t dw2);

// Called by a group deletion right before a file's name goes.
using TGroupRemovalCallback = void (*)(void* context, uint32_t index);

extern "C" {

// Destroys the file at `fileName` and answers 0, or a result code (DeletionResult.h) when it
// did not. Arguments:
//   passes          passes of random data, 1 to 35 (the engine passes 1)
//   reserved1/2     must be null
//   option5..7      accepted and unused (the engine passes -1, 0, 205)
//   progress        for files above 4 MiB, called after every block with the path, the blocks
//                   to do and done (in units of 64 KiB, all passes together), the percentage
//                   and dw1, dw2; a handler may call TralvineCancelDeletion to stop
//   onError         called once for a failed call with the code's text, the host error behind
//                   it (errno, 0 when none), the code and dw1, dw2
// Refuses a UNC path (10), bad arguments or a folder (100), a missing file (211), a file the
// machine's token may not change (20), a file the file system refuses to change: read-only,
// immutable, append-only (400). A cancelled deletion (600) leaves the partly overwritten file
// in place under its own name.
TRALVINE64_EXPORT int32_t fnTralvine(const char16_t* fileName, int32_t passes, void* reserved1,
                                     void* reserved2, int32_t option5, int32_t option6,
                                     int32_t option7, TProgressCallback progress,
                                     TErrorCallback onError, uint32_t dw1, uint32_t dw2);

// Destroys `count` files as fnTralvine destroys each (`passes` passes, no progress) and writes
// each file's result code to results[i]. Every file's overwrite is on the disk before its name
// goes, as with fnTralvine, but the disk waits of the group overlap, so a group of small files
// takes about the time of one. A file that fails keeps its name and gets its own code; the
// others are not affected. Names go in the group's order: beforeRemoval, when given, is called
// with `context` and the file's index right before the name of that file goes, when the results
// of every file before it are final (it must not throw). onError is called for each failed file,
// in the group's order, after the group is done. Answers how many files were not destroyed (-1
// without a list or a results array).
TRALVINE64_EXPORT int32_t fnTralvineGroup(const char16_t* const* fileNames, uint32_t count,
                                          int32_t passes, TErrorCallback onError, uint32_t dw1,
                                          uint32_t dw2, int32_t* results,
                                          TGroupRemovalCallback beforeRemoval, void* context);

// Asks the deletion running on this thread to stop after the current block; meant to be called
// from a progress callback. Has no effect outside a deletion.
TRALVINE64_EXPORT void TralvineCancelDeletion(void);
}
