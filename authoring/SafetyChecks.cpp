// Warnings about deletions that reach far: a drive root, the Windows, system, program or whole
// profile folders, the whole folder of a variable, every file below a broad folder.
#include "authoring/LintContext.h"
#include "common/Text.h"
#include "engine/UMagicCleaner.h"
#include "system/QZBaseUtils.h"

#include <algorithm>
#include <optional>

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
    return folder.size() <= LongestBroadFolder || !IsAsciiText(folder);
}

bool IsBroadFolder(const std::string& folder) {
    if (folder.size() == 2 && folder[1] == ':')
        return true; // a drive root
    for (const std::string_view b : BroadFolders)
        if (folder == b)
            return true;
    return false;
}

// IsBroadFolder and IsVariableOnly of NormalFolder(folder), without the copy for ASCII text.
struct FolderFacts {
    bool broad = false;
    bool variableOnly = false;
};
FolderFacts ExamineFolder(std::string_view folder) {
    if (!IsAsciiText(folder)) {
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

class PluginVarTexts;

// Appends the text with the plug-in's own variables ("%1%") replaced by the text of their Var
// lines to `out`. False when one of them takes its value from the registry, an INI file or a
// dialog: such a variable names one specific folder, which is no broad folder to warn about.
// With `vars`, the variables of the text itself are taken from there.
bool AppendWithPluginVars(std::string_view text, const SectionView& view, std::string& out,
                          PluginVarTexts* vars = nullptr, int depth = 0);

// The texts that the Var lines of a section insert, each worked out once: every deletion of a
// section names the same few variables.
class PluginVarTexts {
public:
    explicit PluginVarTexts(const SectionView& view)
        : view_(view), texts_(view.family("Var").size()) {}
    // What "%k%" inserts into a line (k from 1), or null where that is not known.
    const std::string* text(std::size_t k) {
        Text& var = texts_[k - 1];
        if (!var.done) {
            var.done = true;
            const std::string_view value = view_.family("Var")[k - 1]->value();
            var.usable = value.find('|') == std::string_view::npos &&
                         AppendWithPluginVars(TrimView(value), view_, var.text, nullptr, 1);
        }
        return var.usable ? &var.text : nullptr;
    }

private:
    struct Text {
        bool done = false;
        bool usable = false;
        std::string text;
    };
    const SectionView& view_;
    std::vector<Text> texts_;
};

bool AppendWithPluginVars(std::string_view text, const SectionView& view, std::string& out,
                          PluginVarTexts* vars, int depth) {
    const std::vector<const SourceLine*>& varLines = view.family("Var");
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t open = text.find('%', at);
        const std::size_t close = open == std::string_view::npos ? open : text.find('%', open + 1);
        if (close == std::string_view::npos) {
            out += text.substr(at);
            break;
        }
        const std::string_view inner = text.substr(open + 1, close - open - 1);
        out += text.substr(at, open - at);
        if (inner.empty() || inner.size() > 6 ||
            inner.find_first_not_of("0123456789") != std::string_view::npos) {
            out += text.substr(open, close - open + 1);
            at = close + 1;
            continue;
        }
        std::size_t k = 0;
        for (const char digit : inner)
            k = k * 10 + static_cast<std::size_t>(digit - '0');
        if (k < 1 || k > varLines.size() || depth > 8)
            return false;
        if (vars) {
            const std::string* inserted = vars->text(k);
            if (!inserted)
                return false;
            out += *inserted;
        } else {
            const std::string_view value = varLines[k - 1]->value();
            if (value.find('|') != std::string_view::npos)
                return false;
            if (!AppendWithPluginVars(TrimView(value), view, out, nullptr, depth + 1))
                return false;
        }
        at = close + 1;
    }
    return true;
}

// `scratch` holds the target with the plug-in's variables inserted; one buffer serves every line
// of a section.
void CheckDeletion(const SourceLine& line, const FieldList& fields, TActionTyp type,
                   const SectionView& view, PluginVarTexts& vars, LintSink& sink,
                   std::string& scratch) {
    if (fields.size() < 3)
        return;
    // Only deletions of files and folders are examined.
    const std::string_view sub = fields[1].text;
    const bool deletesPath = type == atPath && EqualIgnoringAsciiCase(sub, "deletepath");
    if (!deletesPath && (type != atFile || (!EqualIgnoringAsciiCase(sub, "delete") &&
                                            !EqualIgnoringAsciiCase(sub, "rebootdelete"))))
        return;
    const Field& target = fields[2];
    auto warn = [&](std::string_view id, std::string text) {
        sink.report(line, line.valueOffset + target.offset, target.text.size(), Severity::Warning,
                    id, std::move(text));
    };
    // Most lines use no variable of the plug-in: they are examined as written, without a copy.
    std::string_view expanded = target.text;
    for (std::size_t p = expanded.find('%'); p != std::string_view::npos;
         p = expanded.find('%', p + 1))
        if (p + 1 < expanded.size() && expanded[p + 1] >= '0' && expanded[p + 1] <= '9') {
            scratch.clear();
            if (!AppendWithPluginVars(target.text, view, scratch, &vars))
                return;
            expanded = scratch;
            break;
        }
    if (deletesPath) {
        const FolderFacts folder = ExamineFolder(expanded);
        if (folder.broad)
            warn("safety-broad-folder",
                 "Löscht den Inhalt von " + Quoted(target.text) +
                     ", einem Laufwerk oder Systemordner; einen Unterordner angeben");
        else if (folder.variableOnly)
            warn("safety-variable-folder",
                 "Leert den ganzen Ordner " + Quoted(target.text) +
                     ": jede Datei und jeder Unterordner darin geht, auch die anderer "
                     "Programme. Einen Unterordner der Variable angeben");
        return;
    }
    const std::string_view written = expanded;
    const std::size_t cut = FindLastOf(written, "\\/");
    if (cut == std::string_view::npos)
        return;
    const std::string_view masks = written.substr(cut + 1);
    const bool everything = masks == "*" || masks == "*.*";
    if (!everything && !CouldBeBroad(written.substr(0, cut)))
        return;
    const FolderFacts folder = ExamineFolder(written.substr(0, cut));
    bool recursive = false;
    for (std::size_t f = 3; f < fields.size() && f <= 4; ++f)
        recursive = recursive || fields[f].text == "++";
    if (folder.broad) {
        warn("safety-broad-folder", "Löscht Dateien in " + Quoted(written.substr(0, cut)) +
                                        ", einem Laufwerk oder Systemordner; einen Unterordner "
                                        "angeben");
        return;
    }
    if (everything && recursive && folder.variableOnly)
        warn("safety-wildcard-recursive", "„" + std::string(masks) +
                                              "“ mit „++“ löscht jede Datei unter " +
                                              Quoted(written.substr(0, cut)) +
                                              "; eine engere Maske oder einen Unterordner angeben");
}

// Folders that the Windows disk clean-up empties for a category of the special functions
// ("intern_9|SAGE_n"), in the plug-in's own terms. The clean-up program knows nothing of the
// plug-in's protected items.
struct SageFolder {
    int category;
    std::string_view folder; // lower case
};
constexpr SageFolder SageFolders[] = {
    {0, "%windir%\\msdownld.tmp"},
    {2, "%windir%\\downloaded program files"},
    {3, "%systemroot%\\found."},
    {4, "%systemroot%\\windows.old"},
    {5, "%windir%\\winsxs"},
    {6, "%windir%\\panther"},
    {7, "%windir%\\memory.dmp"},
    {8, "%windir%\\minidump"},
    {9, "%systemroot%\\system volume information"},
    {10, "%systemroot%\\$windows.~bt"},
    {11, "%localappdata%\\microsoft\\windows\\explorer"},
    {12, "%windir%\\winsxs"},
    {13, "%systemroot%\\$windows.~bt"},
    {14, "%cappdata%\\microsoft\\windows\\wer"},
    {14, "%localappdata%\\microsoft\\windows\\wer"},
    {15, "%windir%\\panther"},
};
constexpr int AllSageCategories = 16;

// The category of an internal action "intern_9|SAGE_n", or -1.
int SageCategory(std::string_view line) {
    // Nearly every action line is ASCII and no such action: found without a lower-cased copy.
    std::string lowered;
    std::size_t at;
    if (IsAsciiText(line)) {
        if (line.find('_') == std::string_view::npos)
            return -1;
        at = line.find('|');
        while (at != std::string_view::npos &&
               !StartsIgnoringAsciiCase(line.substr(at + 1), "sage_"))
            at = line.find('|', at + 1);
        if (at == std::string_view::npos)
            return -1;
        lowered = LowerCaseAscii(line);
    } else {
        lowered = AnsiLowerCase(line);
        at = lowered.find("|sage_");
    }
    if (at == std::string::npos)
        return -1;
    const std::optional<int32_t> number = TryStrToInt(Trim(lowered.substr(at + 6)));
    return number && *number >= 0 && *number <= AllSageCategories ? *number : -1;
}

void CheckSageAgainstProtected(const SectionView& view, LintSink& sink) {
    const std::vector<const SourceLine*>& protects = view.family("Protect");
    if (protects.empty() || view.readBool("PatternMatching"))
        return;
    for (const std::string_view family : {"Action", "AntiAction"}) {
        for (const SourceLine* action : view.family(family)) {
            const int category = SageCategory(action->value());
            if (category < 0)
                continue;
            for (const SourceLine* protect : protects) {
                const FieldList fields = SplitFields(protect->value(), "|");
                if (fields.size() < 2)
                    continue;
                std::string path = NormalFolder(fields[1].text);
                bool inside = false;
                for (const SageFolder& sage : SageFolders)
                    inside =
                        inside || ((sage.category == category || category == AllSageCategories) &&
                                   path.starts_with(sage.folder));
                if (!inside)
                    continue;
                sink.reportValue(
                    *action, Severity::Warning, "safety-sage-protected",
                    "Die Datenträgerbereinigung kennt die geschützten Elemente nicht: " +
                        Quoted(protect->key()) +
                        " liegt in einem Ordner, den sie leert; der Host lässt es mit löschen, "
                        "unsere Engine bricht die Aktion ab. Die Aktion entfernen oder das "
                        "Element anderswo ablegen");
                break;
            }
        }
    }
}

} // namespace

void CheckSafety(const SectionView& view, LintSink& sink) {
    CheckSageAgainstProtected(view, sink);
    std::string scratch;
    PluginVarTexts vars(view);
    for (const std::string_view family : {"Action", "AntiAction"}) {
        const std::vector<const SourceLine*>& lines = view.family(family);
        const std::vector<FieldList>& fields = view.actionFields(family);
        const std::vector<TActionTyp>& types = view.actionTypes(family);
        for (std::size_t i = 0; i < lines.size(); ++i)
            CheckDeletion(*lines[i], fields[i], types[i], view, vars, sink, scratch);
    }
}

} // namespace authoring
