// FileKeyN=folder|masks[|RECURSE|REMOVESELF] as file and folder actions.
//
// Masks go to the file action as they are, except that "*.*" becomes "*" (the engine's mask
// rules let "*.*" match only names with a dot, Windows takes every name) and "[" becomes "[[]"
// (a "[" opens a character set in the engine's masks). A mask with a subfolder ("sub\*.log")
// gets a line of its own for that subfolder. REMOVESELF on a folder without wildcards with the
// mask "*" removes the folder itself (deletepath ... INCLUDEPATH); any other REMOVESELF deletes
// the files of the subfolders too, and the emptied folders stay.
#include "authoring/winapp2/Winapp2Draft.h"
#include "authoring/winapp2/Winapp2Paths.h"
#include "common/Text.h"
#include "system/QZBaseUtils.h"

#include <utility>

namespace {

struct FileKey {
    std::string folder;
    std::vector<std::string> masks;
    bool recurse = false;
    bool removeSelf = false;
};

bool ParseFileKey(const Winapp2Key& key, FileKey& parsed, std::string& error) {
    std::vector<std::string> fields;
    for (const TStringList::Item& field : SplitText(key.value, "|", true))
        fields.push_back(field.text);
    if (fields.size() < 2 || fields[1].empty()) {
        error = "keine Dateimaske";
        return false;
    }
    parsed.folder = fields[0];
    for (std::size_t i = 2; i < fields.size(); ++i) {
        if (SameTextAscii(fields[i], "RECURSE"))
            parsed.recurse = true;
        else if (SameTextAscii(fields[i], "REMOVESELF"))
            parsed.removeSelf = true;
        else {
            error = "unbekannter Zusatz " + fields[i];
            return false;
        }
    }
    for (const TStringList::Item& mask : SplitText(fields[1], ";", true))
        if (!mask.text.empty())
            parsed.masks.push_back(mask.text);
    if (parsed.masks.empty()) {
        error = "keine Dateimaske";
        return false;
    }
    return true;
}

// A mask as the engine's mask rules read it with the meaning Windows gives it.
std::string EngineMask(const std::string& mask) {
    if (mask == "*.*")
        return "*";
    return ReplaceAll(mask, "[", "[[]");
}

// A folder component with "?" but no "*" is taken literally by the engine (only components
// with "*" are searched); any component with "*" is matched with the mask rules.
bool FolderExpressible(const std::string& folder) {
    for (const std::string& component : PathComponents(folder))
        if (component.find('?') != std::string::npos && component.find('*') == std::string::npos)
            return false;
    return true;
}

std::string EngineFolder(const std::string& folder) {
    std::string result;
    for (const std::string& component : PathComponents(folder))
        result += (result.empty() ? "" : "\\") +
                  (HasWildcard(component) ? ReplaceAll(component, "[", "[[]") : component);
    return result;
}

// Masks grouped by the subfolder they name, in first-seen order.
std::vector<std::pair<std::string, std::vector<std::string>>>
GroupBySubfolder(const std::vector<std::string>& masks) {
    std::vector<std::pair<std::string, std::vector<std::string>>> groups;
    for (const std::string& mask : masks) {
        const std::size_t slash = mask.rfind('\\');
        const std::string sub = slash == std::string::npos ? "" : mask.substr(0, slash);
        const std::string name = slash == std::string::npos ? mask : mask.substr(slash + 1);
        auto group = groups.begin();
        while (group != groups.end() && !SameTextAscii(group->first, sub))
            ++group;
        if (group == groups.end())
            group = groups.insert(groups.end(), {sub, {}});
        group->second.push_back(name);
    }
    return groups;
}

void ConvertFileKey(const Winapp2Key& key, Winapp2Draft& draft) {
    FileKey parsed;
    std::string error;
    if (!ParseFileKey(key, parsed, error)) {
        draft.Note(key, "ausgelassen, " + error);
        return;
    }
    const TranslatedPath translated = TranslateWinapp2Path(parsed.folder);
    if (!translated.error.empty()) {
        draft.Note(key, "ausgelassen, " + translated.error);
        return;
    }
    for (const std::string& mask : parsed.masks) {
        const std::string name = mask.substr(mask.rfind('\\') + 1);
        const std::string sub = mask.substr(0, mask.size() - name.size());
        bool leavesFolder = false; // ".." would reach beyond the named folder
        for (const std::string& component : PathComponents(sub))
            leavesFolder = leavesFolder || component == "..";
        if (name.empty() || leavesFolder || !FolderExpressible(sub)) {
            draft.Note(key, "ausgelassen, Maske " + mask + " nicht darstellbar");
            return;
        }
    }
    const bool wholeFolder = parsed.masks.size() == 1 && EngineMask(parsed.masks[0]) == "*";
    std::vector<std::string> lines;
    bool foldersStay = false;
    for (const std::string& folder : translated.paths) {
        if (!FolderExpressible(folder) || !FitsPluginCodePage(folder + key.value)) {
            draft.Note(key, "ausgelassen, Ordner " + parsed.folder + " nicht darstellbar");
            return;
        }
        if (parsed.removeSelf && wholeFolder && !HasWildcard(folder)) {
            // A bare variable names a system folder: it is emptied but never removed.
            if (PathComponents(folder).size() < 2) {
                lines.push_back("path|deletepath|" + folder);
                draft.Note(key, "der Ordner " + folder + " selbst bleibt stehen");
            } else {
                lines.push_back("path|deletepath|" + folder + "|INCLUDEPATH");
            }
            continue;
        }
        foldersStay = foldersStay || parsed.removeSelf;
        const bool subfolders = parsed.recurse || parsed.removeSelf;
        for (const auto& [sub, names] : GroupBySubfolder(parsed.masks)) {
            std::string folderPath = EngineFolder(folder + (sub.empty() ? "" : "\\" + sub));
            std::string joined;
            for (const std::string& name : names)
                joined += (joined.empty() ? "" : ";") + EngineMask(name);
            lines.push_back("file|delete|" + folderPath + "\\" + joined +
                            (subfolders ? "|++" : "|-"));
        }
    }
    if (foldersStay) {
        draft.actions.push_back(";" + key.name +
                                ": REMOVESELF - die geleerten Ordner bleiben "
                                "stehen");
        draft.Note(key, "REMOVESELF nur teilweise: die geleerten Ordner bleiben stehen");
    }
    draft.actions.insert(draft.actions.end(), lines.begin(), lines.end());
    draft.adminRequired = draft.adminRequired || translated.needsAdmin;
}

} // namespace

void ConvertFileKeys(const Winapp2Entry& entry, Winapp2Draft& draft) {
    for (const Winapp2Key* key : entry.Family("FileKey"))
        ConvertFileKey(*key, draft);
}
