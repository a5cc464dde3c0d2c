/*
 * Sets up and reads the machine's Winsock catalog in the registry for tests. The writers take full
 * rights and open or create their key through CatalogKey, which raises on failure. The readers use
 * the machine's normal registry view with read access and return what they find without raising.
 */
#include "tests/support/WinsockCatalogFixture.h"

#include "platform/machine/RegistryPaths.h"
#include "platform/machine/WinsockCatalogItem.h"
#include "platform/registry/RegValueData.h"

#include <cstdio>
#include <stdexcept>

namespace test_support {

using namespace platform;

namespace {

// Opens or creates the key below HKEY_LOCAL_MACHINE, so the writers never go on with a key that
// did not open.
RegKey CatalogKey(Registry& registry, const std::string& path) {
    RegKey key;
    if (registry.createKey(HKEY_LOCAL_MACHINE, path, KEY_ALL_ACCESS, key) != ERROR_SUCCESS)
        throw std::runtime_error("cannot open " + path);
    return key;
}

} // namespace

void SetCatalogEntry(Machine& machine, int number, const std::string& providerPath) {
    auto admin = machine.registry().withFullRights();
    char name[16];
    // Number 3 gives "\000000000003", 13 characters plus the terminator, within the 16-byte
    // buffer.
    std::snprintf(name, sizeof name, "\\%012d", number);
    const RegKey entry = CatalogKey(*admin, std::string(regpath::kWinsockCatalogEntries) + name);
    // The entry key has been created by now, so an empty path still leaves the entry in the
    // catalog.
    if (providerPath.empty())
        return;
    WinsockProvider provider;
    provider.libraryPath = providerPath;
    // The id is 1000 plus the entry number, 1003 for entry 3.
    provider.catalogEntryId = 1000 + uint32_t(number);
    entry.setValue("PackedCatalogItem", REG_BINARY, PackCatalogItem(provider));
}

void ClearCatalog(Machine& machine) {
    auto admin = machine.registry().withFullRights();
    // Creates the entries key if it is absent, then deletes everything below it.
    CatalogKey(*admin, regpath::kWinsockCatalogEntries).deleteTree("");
}

void SetCatalogCount(Machine& machine, uint32_t count) {
    auto admin = machine.registry().withFullRights();
    CatalogKey(*admin, regpath::kWinsockCatalog)
        .setValue("Num_Catalog_Entries", REG_DWORD, MakeDwordData(count));
}

std::vector<std::string> CatalogEntries(Machine& machine) {
    RegKey entries;
    machine.registry().openKey(HKEY_LOCAL_MACHINE, regpath::kWinsockCatalogEntries, KEY_READ,
                               entries);
    std::vector<std::string> lines;
    std::string name;
    for (uint32_t i = 0; entries.enumKey(i, name) == ERROR_SUCCESS; ++i) {
        RegKey entry;
        uint32_t type = 0;
        std::string data;
        entries.openKey(name, KEY_READ, entry);
        entry.queryValue("PackedCatalogItem", type, data);
        // Keeps the packed item only up to its first zero byte, so the line shows the leading path
        // text.
        lines.push_back(name + "=" + data.substr(0, data.find('\0')));
    }
    return lines;
}

uint32_t CatalogCount(Machine& machine) {
    RegKey key;
    uint32_t type = 0;
    std::string data;
    machine.registry().openKey(HKEY_LOCAL_MACHINE, regpath::kWinsockCatalog, KEY_READ, key);
    key.queryValue("Num_Catalog_Entries", type, data);
    // Data that ReadDwordData does not accept reads as 0.
    return ReadDwordData(data).value_or(0);
}

} // namespace test_support
