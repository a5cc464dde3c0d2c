// ExcludeKeyN=FILE|folder|masks, PATH|folder|masks, PATH|folder or REG|KEY as protected items.
// Protected items take wildcards themselves. An exclusion that cannot be kept refuses the whole
// entry, since without it the entry would delete what its rule keeps.
#include "authoring/winapp2/Winapp2Draft.h"
#include "authoring/winapp2/Winapp2Paths.h"
#include "common/Text.h"
#include "system/QZBaseUtils.h"

namespace {

std::vector<std::string> Fields(const std::string& value) {
    std::vector<std::string> fields;
    for (const TStringList::Item& field : SplitText(value, "|", true))
        fields.push_back(field.text);
    return fields;
}

void ConvertRegistryExclusion(const Winapp2Key& key, const std::vector<std::string>& fields,
                              Winapp2Draft& draft) {
    const TranslatedKey translated = TranslateWinapp2Key(fields[1]);
    if (!translated.error.empty()) {
        draft.Refuse(key.name + " nicht umsetzbar: " + translated.error);
        return;
    }
    if (fields.size() > 2)
        draft.Note(key, "der ganze Schlüssel bleibt geschützt, nicht nur der Wert " + fields[2]);
    draft.protects.push_back("reg|" + translated.longRoot + "\\" + translated.subkey);
    if (!translated.anyUserComponent.empty())
        draft.protects.push_back("reg|HKEY_USERS\\" + translated.anyUserComponent + "\\" +
                                 translated.subkey);
}

void ConvertExcludeKey(const Winapp2Key& key, Winapp2Draft& draft) {
    const std::vector<std::string> fields = Fields(key.value);
    if (fields.empty()) {
        draft.Refuse(key.name + " nicht umsetzbar: leer");
        return;
    }
    if (!FitsPluginCodePage(key.value)) {
        draft.Refuse(key.name + " nicht umsetzbar: Zeichen außerhalb des Zeichensatzes");
        return;
    }
    const std::string kind = fields[0];
    if (SameTextAscii(kind, "REG") && (fields.size() == 2 || fields.size() == 3)) {
        ConvertRegistryExclusion(key, fields, draft);
        return;
    }
    const bool file = SameTextAscii(kind, "FILE");
    const bool path = SameTextAscii(kind, "PATH");
    if (!(file || path) || fields.size() < 2 || fields.size() > 3 ||
        (fields.size() == 3 && fields[2].empty())) {
        draft.Refuse(key.name + " nicht umsetzbar: " + key.value);
        return;
    }
    const TranslatedPath translated = TranslateWinapp2Path(fields[1]);
    if (!translated.error.empty()) {
        draft.Refuse(key.name + " nicht umsetzbar: " + translated.error);
        return;
    }
    for (const std::string& folder : translated.paths) {
        std::string line = (file ? "file|" : "path|") + folder;
        if (fields.size() == 3)
            line += "|" + fields[2];
        draft.protects.push_back(line);
    }
}

} // namespace

void ConvertExcludeKeys(const Winapp2Entry& entry, Winapp2Draft& draft) {
    for (const Winapp2Key* key : entry.Family("ExcludeKey"))
        ConvertExcludeKey(*key, draft);
}
