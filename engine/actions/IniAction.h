#pragma once
// ini: erases a section of a Windows INI file, deletes the keys of a section whose names match
// a mask, or writes one key (string, integer or boolean), through the machine's private-profile
// functions.
//
//   ini|delsection|<file>|<section>
//   ini|delvalue|<file>|<section>|<key mask>
//   ini|setvalue|<file>|<section>|<key>|s|n|b|<value>
//
// A file that matches a protected item is left as it is ("Aktion INI: geschützt > " + file).
#include "common/StringList.h"

#include <string>

class TMagicCleaner;

bool ExecuteIniAction(TMagicCleaner& engine, const std::string& line, TStringList& protectedItems);
