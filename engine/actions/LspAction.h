#pragma once
// lsp: removes Winsock layered service providers from the machine's Winsock 2 protocol catalog
// (HKLM\...\Protocol_Catalog9) recognised by file name, full path or file fingerprint, and
// renumbers the catalog entries that remain. Needs administrator rights.
#include "common/StringList.h"

#include <string>
#include <vector>

class TMagicCleaner;

bool ExecuteLspAction(TMagicCleaner& engine, const std::string& line, TStringList& protectedItems);

// The provider library of every catalog entry in the registry's order, environment variables
// expanded: the item at position p is entry p + 1. An entry without a "PackedCatalogItem" is
// listed as "uns", which keeps the positions aligned and matches no provider. `entryNames`, when
// given, receives the key name of each item's entry: where the numbering has a gap, the item at
// position p is not entry p + 1, and only its key name says which entry it is. Answers true.
bool GetLSPDLLList(TMagicCleaner& engine, TStringList& list, TStringList* entryNames = nullptr);

// Deletes the catalog entries with these numbers, renumbers the rest from 1 without gaps and
// sets "Num_Catalog_Entries" to their count. False only when no number is given.
bool RemoveLSPs(TMagicCleaner& engine, const std::vector<int>& numbers);
// The same for the entries with these key names.
bool RemoveLSPEntries(TMagicCleaner& engine, const std::vector<std::string>& entryNames);
