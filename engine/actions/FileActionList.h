#pragma once
// The file list of a file action: every file matching one of the ";"-separated masks of the
// file pattern's name part, in the pattern's folder (every existing folder its "*" components
// match) and, with `subfolders`, below it. The same list FindFilesByMasks builds (names and masks
// compared in lower case, files of a folder before its subfolders' in listing order), with
// each file's size as the listing saw it, so that counting sizes costs no second look.
#include "common/StringList.h"
#include "platform/machine/Machine.h"

#include <cstdint>
#include <string>
#include <vector>

struct TFileList {
    TStringList paths;
    std::vector<uint64_t> sizes; // in bytes, one per path
};

// The part of a file path up to and including its last "\"; empty without one.
std::string FolderPartOf(const std::string& fileSpec);

// Appends the files to `list`. False when an enumeration failed (the list keeps what was found).
bool BuildFileList(platform::Machine& machine, const std::string& fileSpec, bool subfolders,
                   TFileList& list);
