// Detect, DetectFile and DetectOS: the conditions under which an entry applies.
//
// The alternatives of Detect* become one indicator line ("+or+"). The engine tests exact
// existence, so a detection with wildcards is cut back to its leading components without
// wildcards (the folder or key that a match must lie in) when that still names something below
// a variable or below "HKxx\Software"-level keys; otherwise the alternative is left out. A key
// "HKU\<any user>\rest" becomes the current user's HKCU\rest. An entry whose detections all
// had to be left out is refused: without a condition it would apply everywhere.
#include "authoring/winapp2/Winapp2Draft.h"
#include "authoring/winapp2/Winapp2Paths.h"
#include "common/Text.h"

#include <array>
#include <optional>

namespace {

// Components a cut-back detection must keep: a file path below its first component (a
// variable or a drive), a key below two (as in Software\Vendor).
constexpr std::size_t MinimumFileComponents = 2;
constexpr std::size_t MinimumKeyComponents = 2;

bool UsableAlternative(const std::string& text) {
    return FindTextIgnoreCase(text, "+or+") == std::string::npos && FitsPluginCodePage(text);
}

// A detection with wildcards cut back to its leading components without them; nothing when
// fewer than `minimum` components are left.
std::optional<std::string> CutBack(const Winapp2Key& key, Winapp2Draft& draft,
                                   const std::string& path, std::size_t minimum,
                                   std::string_view what) {
    if (!HasWildcard(path))
        return path;
    std::size_t components = 0;
    const std::string prefix = WildcardFreePrefix(path, components);
    if (components < minimum) {
        draft.Note(key, "ausgelassen, Platzhalter lassen keinen prüfbaren " + std::string(what) +
                            " übrig");
        return std::nullopt;
    }
    draft.Note(key,
               "Platzhalter nicht prüfbar, geprüft wird der " + std::string(what) + " " + prefix);
    return prefix;
}

void AddFileDetection(const Winapp2Key& key, Winapp2Draft& draft,
                      std::vector<std::string>& alternatives) {
    const TranslatedPath translated = TranslateWinapp2Path(key.value);
    if (!translated.error.empty()) {
        draft.Note(key, "ausgelassen, " + translated.error);
        return;
    }
    for (const std::string& path : translated.paths) {
        const std::optional<std::string> tested =
            CutBack(key, draft, path, MinimumFileComponents, "Ordner");
        if (!tested)
            continue;
        if (!UsableAlternative(*tested)) {
            draft.Note(key, "ausgelassen, Pfad nicht darstellbar");
            continue;
        }
        alternatives.push_back(*tested);
    }
}

void AddKeyDetection(const Winapp2Key& key, Winapp2Draft& draft,
                     std::vector<std::string>& alternatives) {
    if (key.value.find('|') != std::string::npos) {
        draft.Note(key, "ausgelassen, \"|\" in einem Registry-Schlüssel");
        return;
    }
    const TranslatedKey translated = TranslateWinapp2Key(key.value);
    if (!translated.error.empty()) {
        draft.Note(key, "ausgelassen, " + translated.error);
        return;
    }
    if (!translated.anyUserComponent.empty())
        draft.Note(key, "HKU\\" + translated.anyUserComponent +
                            " geprüft als Schlüssel des angemeldeten Benutzers (HKCU)");
    const std::optional<std::string> subkey =
        CutBack(key, draft, translated.subkey, MinimumKeyComponents, "Schlüssel");
    if (!subkey)
        return;
    const std::string alternative = translated.root + "|" + *subkey;
    if (!UsableAlternative(alternative)) {
        draft.Note(key, "ausgelassen, Schlüssel nicht darstellbar");
        return;
    }
    alternatives.push_back(alternative);
}

struct WindowsVersion {
    int major;
    int minor;
    auto operator<=>(const WindowsVersion&) const = default;
};

struct OsName {
    WindowsVersion version;
    std::string_view name;
};

// The engine's OS indicators by the version number each one has.
constexpr std::array<OsName, 11> OsNames{{
    {{4, 0}, "OSWNT"},
    {{5, 0}, "OSW2K"},
    {{5, 1}, "OSWXP"},
    {{5, 2}, "OS2003"},
    {{6, 0}, "OSVISTA"},
    {{6, 1}, "OSW7"},
    {{6, 2}, "OSW8"},
    {{6, 2}, "OSW2012"},
    {{6, 3}, "OSW81"},
    {{6, 3}, "OSW2012R2"},
    {{10, 0}, "OSW10"},
}};

// "6.2" or "10" or "10.0.19041": major and minor. Nothing for anything else.
std::optional<WindowsVersion> ParseVersion(std::string_view text) {
    const std::string trimmed = Trim(text);
    const std::size_t dot = trimmed.find('.');
    const std::optional<int32_t> major = TryStrToInt(trimmed.substr(0, dot));
    int32_t minor = 0;
    if (dot != std::string::npos) {
        const std::string rest = trimmed.substr(dot + 1);
        const std::optional<int32_t> parsed = TryStrToInt(rest.substr(0, rest.find('.')));
        if (!parsed)
            return std::nullopt;
        minor = *parsed;
    }
    if (!major || *major < 0 || minor < 0 || trimmed.find_first_of("$xX") != std::string::npos)
        return std::nullopt;
    return WindowsVersion{*major, minor};
}

} // namespace

void ConvertDetections(const Winapp2Entry& entry, Winapp2Draft& draft) {
    std::vector<std::string> alternatives;
    std::size_t detections = 0;
    for (const Winapp2Key& key : entry.keys) {
        if (IsWinapp2FamilyKey(key.name, "DetectFile")) {
            ++detections;
            AddFileDetection(key, draft, alternatives);
        } else if (IsWinapp2FamilyKey(key.name, "Detect")) {
            ++detections;
            AddKeyDetection(key, draft, alternatives);
        }
    }
    if (detections == 0)
        return;
    if (alternatives.empty()) {
        draft.Refuse("keine Erkennung (Detect/DetectFile) ist prüfbar; ohne sie gälte der "
                     "Eintrag überall");
        return;
    }
    std::string line;
    for (const std::string& alternative : alternatives)
        line += (line.empty() ? "" : "+or+") + alternative;
    draft.indicators.push_back(line);
}

void ConvertDetectOS(const Winapp2Entry& entry, Winapp2Draft& draft) {
    const Winapp2Key* key = entry.Find("DetectOS");
    if (!key)
        return;
    const std::size_t bar = key->value.find('|');
    if (bar == std::string::npos || key->value.find('|', bar + 1) != std::string::npos) {
        draft.Refuse("DetectOS " + key->value + " ist nicht \"min|max\"");
        return;
    }
    const std::string minText = Trim(key->value.substr(0, bar));
    const std::string maxText = Trim(key->value.substr(bar + 1));
    std::optional<WindowsVersion> low = WindowsVersion{0, 0};
    std::optional<WindowsVersion> high = WindowsVersion{1000, 0};
    if (!minText.empty())
        low = ParseVersion(minText);
    if (!maxText.empty())
        high = ParseVersion(maxText);
    if (!low || !high) {
        draft.Refuse("DetectOS " + key->value + " nennt keine Windows-Version");
        return;
    }
    if (minText.empty() && maxText.empty())
        return;
    std::string line;
    for (const OsName& os : OsNames)
        if (*low <= os.version && os.version <= *high)
            line += (line.empty() ? "" : "+or+") + std::string(os.name);
    if (line.empty()) {
        draft.Refuse("DetectOS " + key->value +
                     " trifft keine Windows-Version, die das "
                     "Plug-In erkennen kann");
        return;
    }
    const WindowsVersion server2008{6, 0};
    const WindowsVersion server2008r2{6, 1};
    if ((*low <= server2008 && server2008 <= *high) ||
        (*low <= server2008r2 && server2008r2 <= *high))
        draft.Note(*key, "Windows Server 2008 und 2008 R2 sind nicht erkennbar, dort läuft das "
                         "Plug-In nicht");
    draft.indicators.push_back(line);
}
