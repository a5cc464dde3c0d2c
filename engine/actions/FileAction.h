#pragma once
// file: removes files securely through the host's deletion library, schedules files for
// deletion at the next start, renames one file, copies or moves files into another folder.
//
//   file|delete|<folder>\<mask>[;<mask>...]|<"++" or anything>[|++]
//   file|rebootdelete|<path>|<"++" or anything>[|++]
//   file|rename|<path>|<new name>
//   file|move|<path>|<target folder>[|++]      file|copy|<path>|<target folder>[|++]
#include "common/StringList.h"

#include <string>

class TMagicCleaner;

bool ExecuteFileAction(TMagicCleaner& engine, const std::string& line, TStringList& protectedItems);
