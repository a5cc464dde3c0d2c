// RegKeyN=KEY (delete the key) and RegKeyN=KEY|value (delete that value) as registry actions.
// The engine deletes exact keys, and reads the last component of a delvalue key and the value
// name as masks: a key or value with wildcards cannot be expressed, and "[" is written "[[]".
#include "authoring/winapp2/Winapp2Draft.h"
#include "authoring/winapp2/Winapp2Paths.h"
#include "common/Text.h"

namespace {

void ConvertRegKey(const Winapp2Key& key, Winapp2Draft& draft) {
    const std::size_t bar = key.value.find('|');
    const std::string keyText = key.value.substr(0, bar);
    const bool valueKey = bar != std::string::npos;
    const std::string value = valueKey ? Trim(key.value.substr(bar + 1)) : std::string();
    if (valueKey && (value.empty() || value.find('|') != std::string::npos)) {
        draft.Note(key, "ausgelassen, kein eindeutiger Wertname");
        return;
    }
    const TranslatedKey translated = TranslateWinapp2Key(keyText);
    if (!translated.error.empty()) {
        draft.Note(key, "ausgelassen, " + translated.error);
        return;
    }
    if (translated.wildcard || HasWildcard(value)) {
        draft.Note(key, "ausgelassen, Platzhalter in Registry-Schlüsseln oder Wertnamen sind "
                        "nicht darstellbar");
        return;
    }
    if (!FitsPluginCodePage(key.value)) {
        draft.Note(key, "ausgelassen, Schlüssel nicht darstellbar");
        return;
    }
    if (!translated.anyUserComponent.empty())
        draft.Note(key, "HKU\\" + translated.anyUserComponent +
                            " eingeengt auf den angemeldeten Benutzer (HKCU)");
    if (valueKey) {
        const std::size_t last = translated.subkey.rfind('\\');
        const std::string parent =
            last == std::string::npos ? std::string() : translated.subkey.substr(0, last + 1);
        const std::string name = translated.subkey.substr(parent.size());
        draft.actions.push_back("reg|delvalue|" + translated.root + "|" + parent +
                                ReplaceAll(name, "[", "[[]") + "|" + ReplaceAll(value, "[", "[[]"));
    } else {
        draft.actions.push_back("reg|delkey|" + translated.root + "|" + translated.subkey);
    }
    draft.adminRequired = draft.adminRequired || translated.needsAdmin;
}

} // namespace

void ConvertRegKeys(const Winapp2Entry& entry, Winapp2Draft& draft) {
    for (const Winapp2Key* key : entry.Family("RegKey"))
        ConvertRegKey(*key, draft);
}
