// ConvertProtectList: protected-item lines (wildcard form) to regular expressions.
#include "engine/ProtectedItemConversion.h"

#include "common/Text.h"
#include "engine/ProtectedItems.h"
#include "system/QZBaseUtils.h"

namespace {

// Characters that mean something in an expression. "*" and "?" are the mask's wildcards and
// are converted instead of escaped.
bool IsRegexMetaCharacter(char c) {
    return std::string_view("\\^$.|+()[]{}").find(c) != std::string_view::npos;
}

// "*" inside a mask: a run of characters that are allowed in one name and are no dot.
constexpr std::string_view kStarWithinName = R"([^\\\?.<>:;"/\|\*]*)";

// ExtractFileExt / ExtractFilePath / ExtractFileName: the name is what follows the last "\" or
// ":"; the extension starts at the name's last dot.
struct PathParts {
    std::string folder;
    std::string name;
    std::string extension;
};
PathParts SplitPath(std::string_view path) {
    const std::size_t delimiter = path.find_last_of("\\:");
    const std::size_t nameStart = delimiter == std::string_view::npos ? 0 : delimiter + 1;
    PathParts parts;
    parts.folder = Trim(path.substr(0, nameStart));
    parts.name = Trim(path.substr(nameStart));
    const std::size_t dot = path.rfind('.');
    if (dot != std::string_view::npos && dot >= nameStart)
        parts.extension = Trim(path.substr(dot));
    return parts;
}

std::string NameAlternatives(const TStringList& masks) {
    if (masks.Count() == 1)
        return WildcardToRegex(masks[0], MaskPosition::AfterFolder);
    std::string alternatives = "(";
    for (int i = 0; i < masks.Count(); ++i) {
        if (i > 0)
            alternatives += '|';
        alternatives += WildcardToRegex(masks[i], MaskPosition::AfterFolder);
    }
    return alternatives + ")";
}

std::string ConvertTwoFields(std::string_view target) {
    const PathParts parts = SplitPath(target);
    const bool hasStar = target.find('*') != std::string_view::npos;
    if (parts.extension.empty()) {
        // A folder protects everything below it.
        return hasStar ? WildcardToRegex(ExcludeTrailingBackslash(target))
                       : WildcardToRegex(IncludeTrailingBackslash(target) + "*");
    }
    if (!hasStar)
        return WildcardToRegex(ExcludeTrailingBackslash(target));
    const bool folderHasStar = parts.folder.find('*') != std::string::npos;
    const std::string folder = folderHasStar
                                   ? WildcardToRegex(IncludeTrailingBackslash(parts.folder))
                                   : WildcardToRegex(IncludeTrailingBackslash(parts.folder) + "*");
    return folder + WildcardToRegex(parts.name, MaskPosition::AfterFolder);
}

// A registry item's key in the spelling the tested keys have: long root names (the short ones
// and "hku" as many tools write it), one "\" between names, none in front.
std::string NormalRegistryTarget(std::string_view target) {
    std::string key;
    for (const char c : target) {
        if (c == '\\' && (key.empty() || key.back() == '\\'))
            continue;
        key += c;
    }
    static constexpr std::pair<std::string_view, std::string_view> kRoots[] = {
        {"hkcu", "hkey_current_user"}, {"hklm", "hkey_local_machine"},
        {"hkcr", "hkey_classes_root"}, {"hkcc", "hkey_current_config"},
        {"hkus", "hkey_users"},        {"hku", "hkey_users"},
    };
    const std::string_view root = std::string_view(key).substr(0, key.find('\\'));
    for (const auto& [shortName, longName] : kRoots) {
        if (root == shortName)
            return std::string(longName) + key.substr(root.size());
    }
    return key;
}

// File and folder items: "/" separates names as "\" does.
std::string NormalFileTarget(std::string target) {
    for (char& c : target) {
        if (c == '/')
            c = '\\';
    }
    return target;
}

} // namespace

std::string WildcardToRegex(std::string_view mask, MaskPosition position) {
    std::string result = "(";
    for (std::size_t i = 0; i < mask.size(); ++i) {
        const char c = mask[i];
        if (c == '*') {
            result += i + 1 == mask.size() ? std::string_view(".*") : kStarWithinName;
        } else if (c == '?') {
            if (i > 0)
                result += ".?";
            else if (position == MaskPosition::StartOfExpression)
                result += "(^.)"; // the drive letter
            else
                result += '.';
        } else {
            if (IsRegexMetaCharacter(c))
                result += '\\';
            result += c;
        }
    }
    return result + ")";
}

std::string WildcardToRegex(std::string_view mask) {
    return WildcardToRegex(mask, MaskPosition::StartOfExpression);
}

std::optional<std::string> ConvertProtectLine(std::string_view line) {
    try {
        TStringList fields = SplitText(AnsiLowerCase(line), "|", true);
        if (fields.Count() < 2 || fields.Count() > 3)
            return std::nullopt;
        const std::string kind = fields[0];
        const bool isFile = kind.starts_with("file");
        const bool isRegistry = kind.starts_with("reg");
        if (!kind.starts_with("path") && !isFile && !isRegistry)
            return std::nullopt;
        fields.Put(1, isRegistry ? NormalRegistryTarget(fields[1]) : NormalFileTarget(fields[1]));
        if (fields.Count() == 2)
            return ConvertTwoFields(fields[1]);

        const std::string folder = WildcardToRegex(IncludeTrailingBackslash(fields[1]));
        const TStringList masks = SplitText(fields[2], ";", true);
        if (isFile)
            return masks.Count() == 0 ? folder : folder + NameAlternatives(masks);
        if (masks.Count() == 0)
            return std::nullopt;
        // The names match in the folder and in every folder below it.
        return folder + R"((.*\\){0,1})" + NameAlternatives(masks);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

bool ConvertProtectList(TStringList& list) {
    if (list.Count() == 0)
        return true;
    TStringList converted;
    bool complete = true;
    for (const TStringList::Item& line : list) {
        std::optional<std::string> expression = ConvertProtectLine(line.text);
        if (!expression) {
            complete = false;
            break;
        }
        converted.Add(std::move(*expression));
    }
    list.BeginUpdate();
    list.Clear();
    list.AddStrings(converted);
    list.EndUpdate();
    return complete;
}
