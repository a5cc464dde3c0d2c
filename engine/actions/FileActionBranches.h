#pragma once
// The branches of the file executor, one per sub-type, each in its own file. The executor
// (FileAction.cpp) parses the line and builds the file list; a branch answers what the action
// answers.
#include "common/StringList.h"
#include "engine/actions/FileActionList.h"

#include <string>

class TMagicCleaner;

struct TFileActionRequest {
    std::string subType;    // parameter 0 as written
    std::string fileSpec;   // parameter 1, "/" turned into "\" and the environment expanded
    std::string folderPart; // the written path up to and including its last "\"
    std::string parameter2; // new name (rename) or target folder (move, copy)
    TFileList files;        // the file list: full paths and sizes
};

bool RunFileDelete(TMagicCleaner& engine, const TFileActionRequest& request,
                   TStringList& protectedItems);
bool RunFileRebootDelete(TMagicCleaner& engine, const TFileActionRequest& request,
                         TStringList& protectedItems);
bool RunFileRename(TMagicCleaner& engine, const TFileActionRequest& request,
                   TStringList& protectedItems);
// Copy, or move with `move`.
bool RunFileTransfer(TMagicCleaner& engine, const TFileActionRequest& request,
                     TStringList& protectedItems, bool move);
