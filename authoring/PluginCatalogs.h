#pragma once
// The host's built-in catalogs (the groups under which plug-ins appear) with their numbers, as a
// plug-in's "Parent=" names them. The editor offers them; the Winapp2.ini import picks one.
#include <optional>
#include <span>
#include <string_view>

struct PluginCatalog {
    std::string_view displayName; // German, as the host shows it ("Anwendungen")
    int number;
};

// In the order the host adds them.
std::span<const PluginCatalog> PluginCatalogs();
// The number of the catalog of that display name (ASCII letters ignoring case), or nothing.
std::optional<int> PluginCatalogNumber(std::string_view displayName);
