#pragma once
// The machine's Winsock catalog as the tests set and read it: entries with a provider path,
// entries without "PackedCatalogItem", and the "Num_Catalog_Entries" value.
#include "platform/machine/Machine.h"

#include <cstdint>
#include <string>
#include <vector>

namespace test_support {

// Creates (or replaces the value of) entry `number` with full rights; an empty path leaves the
// entry without "PackedCatalogItem".
void SetCatalogEntry(platform::Machine& machine, int number, const std::string& providerPath);
// Removes every entry.
void ClearCatalog(platform::Machine& machine);
void SetCatalogCount(platform::Machine& machine, uint32_t count);

// "<entry name>=<provider path as packed>" for every entry, in the registry's order.
std::vector<std::string> CatalogEntries(platform::Machine& machine);
uint32_t CatalogCount(platform::Machine& machine);

} // namespace test_support
