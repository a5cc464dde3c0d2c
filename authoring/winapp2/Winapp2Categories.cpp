// The host catalog of an entry: LangSecRef names a category of the source by number, Section a
// free group name. Anything without a fitting catalog goes to "Anwendungen".
#include "authoring/PluginCatalogs.h"
#include "authoring/winapp2/Winapp2Draft.h"
#include "common/Text.h"

#include <array>

namespace {

struct CategoryMapping {
    int langSecRef;
    std::string_view catalog;
};

constexpr std::array<CategoryMapping, 13> Categories{{
    {3021, "Anwendungen"},   // applications
    {3022, "Internet"},      // internet
    {3023, "Unterhaltung"},  // multimedia
    {3024, "Tools"},         // utilities
    {3025, "System"},        // Windows
    {3026, "Internet"},      // Firefox
    {3027, "Internet"},      // Opera
    {3029, "Google Chrome"}, // Chrome
    {3006, "Internet"},      // Edge
    {3033, "Internet"},      // Vivaldi
    {3034, "Internet"},      // Brave
    {3030, "Internet"},      // Thunderbird
    {3031, "Anwendungen"},   // Windows Store
}};

constexpr std::string_view DefaultCatalog = "Anwendungen";

int Number(std::string_view catalog) {
    return PluginCatalogNumber(catalog).value_or(*PluginCatalogNumber(DefaultCatalog));
}

} // namespace

int Winapp2CatalogNumber(const Winapp2Entry& entry) {
    if (const Winapp2Key* key = entry.Find("LangSecRef")) {
        const std::optional<int32_t> number = TryStrToInt(key->value);
        for (const CategoryMapping& category : Categories)
            if (number && *number == category.langSecRef)
                return Number(category.catalog);
    }
    if (const Winapp2Key* key = entry.Find("Section")) {
        if (SameTextAscii(key->value, "Games"))
            return Number("Unterhaltung");
        if (std::optional<int> catalog = PluginCatalogNumber(key->value))
            return *catalog;
    }
    return Number(DefaultCatalog);
}
