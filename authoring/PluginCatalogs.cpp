/*
 * Keeps the host's built-in catalogs in a fixed table, hands it out whole, and looks up a single
 * number by display name.
 */
#include "authoring/PluginCatalogs.h"

#include "common/Text.h"

#include <array>

namespace {

// The order follows the host's, not the numbers: "Pro Scripte" (90000) comes after "Anwendungen"
// (100000). The names are all different, so the lookup's first match is the only one.
constexpr std::array<PluginCatalog, 19> Catalogs{{
    {"System", 10000},
    {"Recycler", 20000},
    {"Internet", 30000},
    {"Unterhaltung", 40000},
    {"Tweak", 50000},
    {"Phone Home", 60000},
    {"Import", 70000},
    {"Tools", 80000},
    {"Anwendungen", 100000},
    {"Pro Scripte", 90000},
    {"Antivirus", 200000},
    {"Sicherung", 200001},
    {"Bilder/Fotos", 200002},
    {"CD/DVD", 200003},
    {"Google Chrome", 200004},
    {"Filesharing", 200005},
    {"Kompression", 200006},
    {"Office", 200007},
    {"Wiederherstellen", 200008},
}};

} // namespace

std::span<const PluginCatalog> PluginCatalogs() {
    return Catalogs;
}

// Returns the number of the first entry whose name matches ignoring ASCII case, so "office" gives
// 200007; an unknown name gives nothing.
std::optional<int> PluginCatalogNumber(std::string_view displayName) {
    for (const PluginCatalog& catalog : Catalogs)
        if (SameTextAscii(catalog.displayName, displayName))
            return catalog.number;
    return std::nullopt;
}
