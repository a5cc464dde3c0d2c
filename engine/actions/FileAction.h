#pragma once
// file: removes files securely through the host's deletion library, schedules files for
// deletion at the next start, renames one file, copies or moves files into another folder.
//
//   file|delete|<folder>\<mask>[;<mask>...]|<"++" or anything>[|++]
//   file|rebootdelete|<spec>|<"++" or anything>[|++]
//   file|rename|<spec>|<new name>
//   file|move|<spec>|<target folder>[|++]      file|copy|<spec>|<target folder>[|++]
#include "common/StringList.h"

#include <string>

class TMagicCleaner;

bool ExecuteFileAction(TMagicCleaner& engine, const std::string& line, TStringList& protectedItems);
