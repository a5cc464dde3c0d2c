#pragma once
// The texts the editor writes for a new plug-in: the commented skeleton that names every key of
// a plug-in section, the short numbered entry of Ctrl+M, and the catalog map (the host's
// catalogs with their numbers, offered for "Parent=").
#include "common/StringList.h"

#include <string>
#include <vector>

// A new GUID in its text form ("{XXXXXXXX-...}", upper case), or an empty text when the system
// cannot make one.
std::string NewGuidTextOrEmpty();

// The 35 lines of the skeleton. `guidText` goes after "ID=" (empty when no GUID could be made),
// `shortDate` after "LastModified=".
std::vector<std::string> PluginSkeletonLines(const std::string& guidText,
                                             const std::string& shortDate);

// The six lines Ctrl+M inserts for entry number `number`: "[n]", "Name=", "Wert=", "Hilfe=",
// "Kategorie=Spionage" and an empty line.
std::vector<std::string> MalwareEntryLines(int number);

// Clears `map`, makes it a sorted list (the list's own case-insensitive comparison) and adds
// one NAME=NUMBER entry per catalog, upper case (ASCII letters only).
void InitCatalogMap(TStringList& map);
