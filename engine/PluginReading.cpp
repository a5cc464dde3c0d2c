// ReadActionInfo: one plug-in section into a TActionInfo, with the plug-in's own variables
// resolved and every variable substituted into its indicator, action and protected-item lines.
#include "common/Exceptions.h"
#include "common/Text.h"
#include "engine/PathVariables.h"
#include "engine/PluginFileOpening.h"
#include "engine/UMagicCleaner.h"
#include "system/QZBaseUtils.h"

#include <map>
#include <optional>
#include <system_error>

namespace {

// The keys of one section, looked up as the reader does (ignoring case, first key wins), but
// from one pass over the section: a plug-in has thousands of numbered keys.
class SectionKeys {
public:
    SectionKeys(TEncBigIniFile& ini, const std::string& section) {
        TStringList lines;
        ini.ReadSectionValues(section, lines);
        for (const auto& line : lines) {
            const std::size_t eq = line.text.find('=');
            if (eq != std::string::npos)
                values_.emplace(line.text.substr(0, eq), line.text.substr(eq + 1));
        }
    }
    const std::string* find(const std::string& key) const {
        const auto it = values_.find(key);
        return it == values_.end() ? nullptr : &it->second;
    }

private:
    struct KeyLess {
        bool operator()(const std::string& a, const std::string& b) const {
            return AnsiCompareText(a, b) < 0;
        }
    };
    std::map<std::string, std::string, KeyLess> values_;
};

// A numbered key family: "Action1", "Action2", ... up to the first missing number. A key with
// an empty value still counts.
void ReadKeyFamily(const SectionKeys& keys, const std::string& family, TStringList& lines) {
    for (int number = 1;; ++number) {
        const std::string* value = keys.find(family + std::to_string(number));
        if (!value)
            return;
        lines.Add(*value);
    }
}

} // namespace

std::unique_ptr<TActionInfo> TMagicCleaner::ReadActionInfo(int32_t& nErrorCode,
                                                           const std::string& SignatureFile,
                                                           const std::string& section) {
    nErrorCode = 0;
    try {
        if (!FMachine.files().fileExists(SignatureFile))
            return nullptr;
        const std::optional<std::string> hostFile =
            FMachine.files().resolve(SignatureFile, platform::Access::Read);
        if (!hostFile)
            return nullptr;
        return readActionInfo(nErrorCode, *hostFile, ExtractFileName(SignatureFile), section);
    } catch (const ETralvineException&) {
    } catch (const std::exception&) {
    }
    return nullptr;
}

std::unique_ptr<TActionInfo> TMagicCleaner::ReadActionInfoFromHostFile(
    int32_t& nErrorCode, const std::filesystem::path& hostFile, const std::string& section) {
    nErrorCode = 0;
    try {
        std::error_code ec;
        if (!std::filesystem::is_regular_file(hostFile, ec))
            return nullptr;
        return readActionInfo(nErrorCode, hostFile.string(), hostFile.filename().string(), section);
    } catch (const ETralvineException&) {
    } catch (const std::exception&) {
    }
    return nullptr;
}

// Raises whatever the reader, the registry or the variable resolution raise; the public
// operations swallow it.
std::unique_ptr<TActionInfo> TMagicCleaner::readActionInfo(int32_t& nErrorCode,
                                                           const std::string& hostFile,
                                                           const std::string& pluginFileName,
                                                           const std::string& section) {
    TEncBigIniFile ini;
    OpenPluginFile(ini, hostFile, OnEnDecrypt);
    if (ini.SectionNames().IndexOf(section) < 0)
        return nullptr;

    auto info = std::make_unique<TActionInfo>();
    info->ActionName = Trim(ini.ReadString(section, "Name", "Unbenannt"));
    info->Katalog = AnsiSameText(Trim(ini.ReadString(section, "Katalog", "FALSE")), "true");
    info->Hilfe = ini.ReadString(section, "ShortHelp", "");
    info->AutoActivate = ini.ReadInteger(section, "AutoActivate", 0);
    info->Parent = Trim(ini.ReadString(section, "Parent", ""));
    info->IconFile = ini.ReadString(section, "Symbol", "");
    info->PluginFileName = pluginFileName;
    info->lIndicators = std::make_unique<TStringList>();
    info->lActions = std::make_unique<TStringList>();
    info->lAntiIndicators = std::make_unique<TStringList>();
    info->lAntiActions = std::make_unique<TStringList>();
    info->lProtectionList = std::make_unique<TStringList>();
    info->PatternMatching = ini.ReadBool(section, "PatternMatching", false);
    info->bAdminRequired = ini.ReadBool(section, "AdminRequired", false);
    info->ver = 5;
    if (ini.ValueExists(section, "UID")) {
        info->ver = 6;
        info->UID = Trim(ini.ReadString(section, "ID", ""));
        if (info->UID.empty())
            info->ver = 5;
    }

    const SectionKeys keys(ini, section);
    TStringList pluginVars;
    ReadKeyFamily(keys, "Var", pluginVars);
    if (!FGlobalVars->ResolvePluginVars(pluginVars)) {
        nErrorCode = 1;
        return nullptr;
    }
    if (OnLog)
        for (int i = 0; i < pluginVars.Count(); ++i)
            DoLog("Var" + std::to_string(i + 1) + "=" + pluginVars[i]);

    const struct {
        const char* family;
        TStringList& lines;
    } families[] = {
        {"Indicator", *info->lIndicators},
        {"AntiIndicator", *info->lAntiIndicators},
        {"Action", *info->lActions},
        {"AntiAction", *info->lAntiActions},
    };
    // A line that would grow past the length limit has variables that do not resolve.
    bool withinLimit = true;
    for (const auto& f : families) {
        ReadKeyFamily(keys, f.family, f.lines);
        withinLimit = FGlobalVars->SubstituteVars(f.lines, pluginVars, false) && withinLimit;
    }
    // Protected items become regular expressions: the values go in as the line's form needs.
    ReadKeyFamily(keys, "Protect", *info->lProtectionList);
    withinLimit = FGlobalVars->SubstituteProtectLines(*info->lProtectionList, pluginVars,
                                                      info->PatternMatching) &&
                  withinLimit;
    if (!withinLimit) {
        nErrorCode = 1;
        return nullptr;
    }
    return info;
}
