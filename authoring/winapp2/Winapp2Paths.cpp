/*
 * Translates Winapp2.ini paths and registry keys into the engine's terms. TranslateWinapp2Path
 * rewrites each %Variable% through the Variables table, and %ProgramFiles% doubles the result into
 * both Program Files folders. TranslateWinapp2Key resolves the root through the Roots table and
 * narrows an HKU key with a wildcard user component to HKCU. Both report an error string instead
 * of throwing, and they set needsAdmin from the mapping used. The wildcard and component helpers
 * split on backslashes.
 */
#include "authoring/winapp2/Winapp2Paths.h"

#include "common/Text.h"
#include "system/QZBaseUtils.h"

#include <array>

namespace {

// Lookup compares source names ignoring ASCII case. Several sources share one engine name, such as
// ProgramData, CommonAppData and AllUsersProfile, which all map to %CAPPDATA%.
struct VariableMapping {
    std::string_view source;     // without percent signs
    std::string_view engineName; // with percent signs
    bool needsAdmin;
};

// %ProgramFiles% is handled apart: it stands for both Program Files folders.
// Every variable the Winapp2.ini format documents, by the engine's folder of the same meaning.
constexpr std::array<VariableMapping, 21> Variables{{
    {"LocalAppData", "%LOCALAPPDATA%", false},
    {"AppData", "%APPDATA%", false},
    {"ProgramData", "%CAPPDATA%", false},
    {"UserProfile", "%PROFILE%", false},
    {"WinDir", "%WINDIR%", true},
    {"SystemDrive", "%SYSTEMROOT%", true}, // the engine's %SYSTEMROOT% is the drive ("C:")
    {"CommonProgramFiles", "%PROGRAMFILESC%", true},
    {"Public", "%PUBLIC%", false},
    {"Temp", "%TEMP%", false},
    {"UserName", "%USERNAME%", false},
    {"Documents", "%PERSONAL%", false},
    {"LocalLowAppData", "%LOCALAPPDATALOW%", false},
    {"CommonAppData", "%CAPPDATA%", false},
    {"AllUsersProfile", "%CAPPDATA%", false},
    {"SystemRoot", "%WINDIR%", true},
    {"Music", "%MYMUSIC%", false},
    {"Pictures", "%MYPICTURES%", false},
    {"Video", "%MYVIDEO%", false},
    {"Desktop", "%DESKTOP%", false},
    {"Favorites", "%FAVORITES%", false},
    {"Downloads", "%DOWNLOADS%", false},
}};

// Each variant of a path is written once with each of these, in this order.
constexpr std::array<std::string_view, 2> ProgramFilesFolders{"%PROGRAMFILES%",
                                                              "%PROGRAMFILESX86%"};

struct RootMapping {
    std::string_view shortName;
    std::string_view longName;
    std::string_view root; // as lines write it
};

// HKU keeps its long form as the written root, while the other three use the short form.
constexpr std::array<RootMapping, 4> Roots{{
    {"HKCU", "HKEY_CURRENT_USER", "HKCU"},
    {"HKLM", "HKEY_LOCAL_MACHINE", "HKLM"},
    {"HKCR", "HKEY_CLASSES_ROOT", "HKCR"},
    {"HKU", "HKEY_USERS", "HKEY_USERS"},
}};

} // namespace

bool HasWildcard(std::string_view text) {
    return text.find_first_of("*?") != std::string_view::npos;
}

std::vector<std::string> PathComponents(std::string_view path) {
    std::vector<std::string> components;
    // Empty pieces are dropped, so "\a\\b\" gives {"a", "b"}.
    for (const TStringList::Item& piece : SplitText(path, "\\", false))
        if (!piece.text.empty())
            components.push_back(piece.text);
    return components;
}

// Stops at the first component with "*" or "?". For example, "%APPDATA%\Foo\*\Bar" returns
// "%APPDATA%\Foo" and sets components to 2.
std::string WildcardFreePrefix(std::string_view path, std::size_t& components) {
    std::string prefix;
    components = 0;
    for (const std::string& component : PathComponents(path)) {
        if (HasWildcard(component))
            break;
        prefix += (components++ ? "\\" : "") + component;
    }
    return prefix;
}

TranslatedPath TranslateWinapp2Path(std::string_view path) {
    TranslatedPath result;
    std::string text = ReplaceAll(Trim(path), "/", "\\");
    // A lone "\" is kept, so the path only becomes empty when it was blank.
    while (text.size() > 1 && text.back() == '\\')
        text.pop_back();
    if (text.empty()) {
        result.error = "leerer Pfad";
        return result;
    }
    // Starts with one empty variant, and every literal stretch is appended to all of them.
    // Example: "%LocalAppData%\Foo\" gives name "LocalAppData", variants {"%LOCALAPPDATA%"}, then
    // "\Foo", for "%LOCALAPPDATA%\Foo".
    std::vector<std::string> variants{""};
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t open = text.find('%', pos);
        const std::size_t close =
            open == std::string::npos ? std::string::npos : text.find('%', open + 1);
        // A "%" without a closing partner is copied literally along with the rest of the text.
        if (close == std::string::npos) {
            for (std::string& variant : variants)
                variant += text.substr(pos);
            break;
        }
        for (std::string& variant : variants)
            variant += text.substr(pos, open - pos);
        const std::string name = text.substr(open + 1, close - open - 1);
        pos = close + 1;
        // Each existing variant splits in two, so a path naming %ProgramFiles% twice yields four
        // paths.
        if (SameTextAscii(name, "ProgramFiles")) {
            std::vector<std::string> both;
            for (const std::string& variant : variants)
                for (std::string_view folder : ProgramFilesFolders)
                    both.push_back(variant + std::string(folder));
            variants = std::move(both);
            result.needsAdmin = true;
            continue;
        }
        const VariableMapping* mapping = nullptr;
        for (const VariableMapping& each : Variables)
            if (SameTextAscii(each.source, name))
                mapping = &each;
        // Any unknown variable rejects the whole path, and paths stays empty.
        if (!mapping) {
            result.error = "unbekannte Variable %" + name + "%";
            return result;
        }
        for (std::string& variant : variants)
            variant += mapping->engineName;
        result.needsAdmin = result.needsAdmin || mapping->needsAdmin;
    }
    result.paths = std::move(variants);
    return result;
}

TranslatedKey TranslateWinapp2Key(std::string_view key) {
    TranslatedKey result;
    const std::string text = Trim(key);
    const std::size_t slash = text.find('\\');
    // The root is the text before the first backslash, so "HKCU" alone has an empty subkey and is
    // refused below.
    const std::string rootName = text.substr(0, slash);
    std::string subkey = slash == std::string::npos ? std::string() : text.substr(slash + 1);
    while (!subkey.empty() && subkey.back() == '\\')
        subkey.pop_back();
    const RootMapping* root = nullptr;
    for (const RootMapping& each : Roots)
        if (SameTextAscii(each.shortName, rootName) || SameTextAscii(each.longName, rootName))
            root = &each;
    if (!root) {
        result.error = "unbekannter Registry-Stamm " + rootName;
        return result;
    }
    result.root = root->root;
    result.longRoot = root->longName;
    // Only a wildcard user component is narrowed. Example: "HKU\*\Software\X" becomes HKCU with
    // subkey "Software\X" and anyUserComponent "*". "HKU\S-1\Software" keeps HKEY_USERS.
    if (root->shortName == "HKU") {
        const std::size_t cut = subkey.find('\\');
        const std::string user = subkey.substr(0, cut);
        if (HasWildcard(user)) {
            result.anyUserComponent = user;
            result.root = "HKCU";
            result.longRoot = "HKEY_CURRENT_USER";
            subkey = cut == std::string::npos ? std::string() : subkey.substr(cut + 1);
        }
    }
    // This also refuses "HKU\*", whose only component was taken as the user.
    if (subkey.empty()) {
        result.error = "Schlüssel " + text + " nennt keinen Schlüssel unter dem Stamm";
        return result;
    }
    result.subkey = subkey;
    // HKEY_USERS without narrowing also needs admin.
    result.needsAdmin = result.root != "HKCU";
    result.wildcard = HasWildcard(subkey);
    return result;
}
