// Warnings about deletions that reach far: a drive root, the Windows, system, program or whole
// profile folders, the whole folder of a variable, every file below a broad folder.
#include "authoring/LintContext.h"
#include "common/Text.h"
#include "engine/UMagicCleaner.h"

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

bool IsBroadFolder(const std::string& folder) {
    static constexpr std::string_view broad[] = {"%systemroot%",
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
    if (folder.size() == 2 && folder[1] == ':')
        return true; // a drive root
    for (const std::string_view b : broad)
        if (folder == b)
            return true;
    return false;
}

void CheckDeletion(const SourceLine& line, LintSink& sink) {
    const std::vector<Field> fields = SplitFields(line.value, "|");
    if (fields.size() < 3)
        return;
    const TActionTyp type = TMagicCleaner::ActionTypeOf(fields[0].text);
    const std::string sub = LowerCaseAscii(fields[1].text);
    const Field& target = fields[2];
    auto warn = [&](std::string_view id, std::string text) {
        sink.report(line, line.valueOffset + target.offset, target.text.size(), Severity::Warning,
                    id, std::move(text));
    };
    if (type == atPath && sub == "deletepath") {
        const std::string folder = NormalFolder(target.text);
        if (IsBroadFolder(folder))
            warn("safety-broad-folder",
                 "Löscht den Inhalt von " + Quoted(target.text) +
                     ", einem Laufwerk oder Systemordner; einen Unterordner angeben");
        else if (IsVariableOnly(folder))
            warn("safety-variable-folder",
                 "Löscht den ganzen Ordner von " + Quoted(target.text) +
                     " mit allem darin; einen Unterordner der Variable angeben");
        return;
    }
    if (type != atFile || (sub != "delete" && sub != "rebootdelete"))
        return;
    const std::string spec(target.text);
    const std::size_t cut = spec.find_last_of("\\/");
    if (cut == std::string::npos)
        return;
    const std::string folder = NormalFolder(spec.substr(0, cut));
    const std::string masks = spec.substr(cut + 1);
    bool recursive = false;
    for (std::size_t f = 3; f < fields.size() && f <= 4; ++f)
        recursive = recursive || fields[f].text == "++";
    if (IsBroadFolder(folder)) {
        warn("safety-broad-folder", "Löscht Dateien in " + Quoted(spec.substr(0, cut)) +
                                        ", einem Laufwerk oder Systemordner; einen Unterordner "
                                        "angeben");
        return;
    }
    const bool everything = masks == "*" || masks == "*.*";
    if (everything && recursive && IsVariableOnly(folder))
        warn("safety-wildcard-recursive", "„" + masks + "“ mit „++“ löscht jede Datei unter " +
                                              Quoted(spec.substr(0, cut)) +
                                              "; eine engere Maske oder einen Unterordner angeben");
}

} // namespace

void CheckSafety(const SectionView& view, LintSink& sink) {
    for (const std::string_view family : {"Action", "AntiAction"})
        for (const SourceLine* line : view.family(family))
            CheckDeletion(*line, sink);
}

} // namespace authoring
