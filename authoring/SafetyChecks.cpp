// Warnings about deletions that reach far: a drive root, the Windows, system, program or whole
// profile folders, the whole folder of a variable, every file below a broad folder.
#include "authoring/LintContext.h"
#include "common/Text.h"
#include "engine/UMagicCleaner.h"

#include <algorithm>

namespace authoring {

namespace {

// Lower case, "/" as "\", no trailing "\".
std::string NormalFolder(std::string_view folder) {
    std::string text = AnsiLowerCase(folder);
    for (char& c : text)
        if (c == '/')
            c = '\\';
    while (!text.empty() && text.back() == '\\')
        text.pop_back();
    return text;
}

bool IsVariableOnly(std::string_view folder) {
    return folder.size() >= 3 && folder.front() == '%' && folder.back() == '%' &&
           folder.find('%', 1) == folder.size() - 1;
}

constexpr std::string_view BroadFolders[] = {"%systemroot%",
                                             "%windir%",
                                             "%system%",
                                             "%systemx86%",
                                             "%programfiles%",
                                             "%programfilesx86%",
                                             "%programfilesx64%",
                                             "%programfilesc%",
                                             "%programfilescx86%",
                                             "%programfilescx64%",
                                             "%profile%",
                                             "%csidl_profiles%",
                                             "%systemroot%\\windows",
                                             "%systemroot%\\users",
                                             "c:\\windows",
                                             "c:\\windows\\system32",
                                             "c:\\program files",
                                             "c:\\program files (x86)",
                                             "c:\\users",
                                             "%public%"};

constexpr std::size_t LongestBroadFolder = [] {
    std::size_t longest = 2; // a drive root
    for (const std::string_view b : BroadFolders)
        longest = std::max(longest, b.size());
    return longest;
}();

// Lower-casing an ASCII folder keeps its length: a longer one is no broad folder.
bool CouldBeBroad(std::string_view folder) {
    while (!folder.empty() && (folder.back() == '\\' || folder.back() == '/'))
        folder.remove_suffix(1);
    for (const char c : folder)
        if (static_cast<unsigned char>(c) >= 0x80)
            return true;
    return folder.size() <= LongestBroadFolder;
}

bool IsBroadFolder(const std::string& folder) {
    if (folder.size() == 2 && folder[1] == ':')
        return true; // a drive root
    for (const std::string_view b : BroadFolders)
        if (folder == b)
            return true;
    return false;
}

bool IsAscii(std::string_view text) {
    for (const char c : text)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

// IsBroadFolder and IsVariableOnly of NormalFolder(folder), without the copy for ASCII text.
struct FolderFacts {
    bool broad = false;
    bool variableOnly = false;
};
FolderFacts ExamineFolder(std::string_view folder) {
    if (!IsAscii(folder)) {
        const std::string normal = NormalFolder(folder);
        return {IsBroadFolder(normal), IsVariableOnly(normal)};
    }
    while (!folder.empty() && (folder.back() == '\\' || folder.back() == '/'))
        folder.remove_suffix(1);
    auto same = [&](std::string_view broad) {
        if (broad.size() != folder.size())
            return false;
        for (std::size_t i = 0; i < broad.size(); ++i) {
            char c = folder[i];
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
            else if (c == '/')
                c = '\\';
            if (c != broad[i])
                return false;
        }
        return true;
    };
    FolderFacts facts;
    facts.broad = folder.size() == 2 && folder[1] == ':';
    for (const std::string_view b : BroadFolders)
        facts.broad = facts.broad || same(b);
    facts.variableOnly = IsVariableOnly(folder);
    return facts;
}

void CheckDeletion(const SourceLine& line, const FieldList& fields, LintSink& sink) {
    if (fields.size() < 3)
        return;
    const TActionTyp type = TMagicCleaner::ActionTypeOf(fields[0].text);
    const std::string_view sub = fields[1].text;
    const Field& target = fields[2];
    auto warn = [&](std::string_view id, std::string text) {
        sink.report(line, line.valueOffset + target.offset, target.text.size(), Severity::Warning,
                    id, std::move(text));
    };
    if (type == atPath && SameTextAscii(sub, "deletepath")) {
        const FolderFacts folder = ExamineFolder(target.text);
        if (folder.broad)
            warn("safety-broad-folder",
                 "Löscht den Inhalt von " + Quoted(target.text) +
                     ", einem Laufwerk oder Systemordner; einen Unterordner angeben");
        else if (folder.variableOnly)
            warn("safety-variable-folder",
                 "Löscht den ganzen Ordner von " + Quoted(target.text) +
                     " mit allem darin; einen Unterordner der Variable angeben");
        return;
    }
    if (type != atFile || (!SameTextAscii(sub, "delete") && !SameTextAscii(sub, "rebootdelete")))
        return;
    const std::string_view spec = target.text;
    const std::size_t cut = spec.find_last_of("\\/");
    if (cut == std::string_view::npos)
        return;
    const std::string_view masks = spec.substr(cut + 1);
    const bool everything = masks == "*" || masks == "*.*";
    if (!everything && !CouldBeBroad(spec.substr(0, cut)))
        return;
    const FolderFacts folder = ExamineFolder(spec.substr(0, cut));
    bool recursive = false;
    for (std::size_t f = 3; f < fields.size() && f <= 4; ++f)
        recursive = recursive || fields[f].text == "++";
    if (folder.broad) {
        warn("safety-broad-folder", "Löscht Dateien in " + Quoted(spec.substr(0, cut)) +
                                        ", einem Laufwerk oder Systemordner; einen Unterordner "
                                        "angeben");
        return;
    }
    if (everything && recursive && folder.variableOnly)
        warn("safety-wildcard-recursive", "„" + std::string(masks) +
                                              "“ mit „++“ löscht jede Datei unter " +
                                              Quoted(spec.substr(0, cut)) +
                                              "; eine engere Maske oder einen Unterordner angeben");
}

} // namespace

void CheckSafety(const SectionView& view, LintSink& sink) {
    for (const std::string_view family : {"Action", "AntiAction"}) {
        const std::vector<const SourceLine*>& lines = view.family(family);
        for (std::size_t i = 0; i < lines.size(); ++i)
            CheckDeletion(*lines[i], view.actionFields(family)[i], sink);
    }
}

} // namespace authoring
