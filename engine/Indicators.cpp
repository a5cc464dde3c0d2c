// Indicators: a plug-in's preconditions. Each line holds alternatives joined by "+or+"; a line
// holds when one alternative holds, the list when every line holds. An alternative tests a
// registry key or value, the Windows version, or the existence of a file or folder.
#include "common/Text.h"
#include "engine/OsIndicatorNames.h"
#include "engine/UMagicCleaner.h"
#include "platform/registry/RegStringValue.h"
#include "platform/registry/RegValueData.h"
#include "system/QZBaseUtils.h"
#include "system/USystemLevel.h"

#include <array>
#include <optional>
#include <string_view>

namespace {

std::optional<TOsEnum> OsOfIndicatorName(std::string_view upperName) {
    for (const auto& entry : OsIndicatorNames)
        if (entry.name == upperName)
            return entry.os;
    return std::nullopt;
}

enum class RefKind { None, Unusable, String, Integer, Boolean };

// The reference of a five-piece registry alternative.
struct RegistryReference {
    RefKind kind = RefKind::None;
    std::string text;
    int32_t number = 0;
    bool flag = false;
};

// The registry class of the host's runtime library reads an integer only from a DWORD value
// and a string only from a string or expandable-string value.
std::optional<int32_t> ReadIntegerValue(const platform::RegKey& key, const std::string& name) {
    uint32_t type = 0;
    std::string data;
    if (key.queryValue(name, type, data) != 0 || type != platform::REG_DWORD)
        return std::nullopt;
    const std::optional<uint32_t> value = platform::ReadDwordData(data);
    if (!value)
        return std::nullopt;
    return static_cast<int32_t>(*value);
}

bool ValueExists(const platform::RegKey& key, const std::string& name) {
    uint32_t type = 0;
    std::string data;
    return key.queryValue(name, type, data) == 0;
}

} // namespace

// Each name stands for exactly one level; several versions are written as alternatives.
const std::array<OsIndicatorName, 15> OsIndicatorNames{{
    {"OSW95", osWin95},
    {"OSW98", osWin98},
    {"OSW98SE", osWin98se},
    {"OSWME", osWinME},
    {"OSWNT", osWinNt4},
    {"OSW2K", osWin2k},
    {"OSWXP", osWinXP},
    {"OS2003", osWin2003},
    {"OSVISTA", osWinVista},
    {"OSW7", osWin7},
    {"OSW8", osWin8},
    {"OSW81", osWin81},
    {"OSW2012", osWin2012},
    {"OSW2012R2", osWin2012r2},
    {"OSW10", osWin10},
}};

bool TMagicCleaner::CheckIndicators(const TStringList& list) {
    DoTrace("Indicator: START");
    DoLog("Prüfe Voraussetzungen");
    bool result = true;
    for (const auto& item : list) {
        const std::string line = AnsiLowerCase(item.text);
        const TStringList alternatives = SplitText(line, "+or+", true);
        bool lineHolds = false;
        for (const auto& alternative : alternatives) {
            if (CheckIndicatorAlternative(alternative.text)) {
                lineHolds = true;
                break;
            }
        }
        result = result && lineHolds; // every line is evaluated, also after a failed one
    }
    DoLog(result ? "Voraussetzungen erfüllt" : "Voraussetzungen nicht erfüllt");
    DoTrace("Indicator: Ende");
    return result;
}

bool TMagicCleaner::CheckIndicatorAlternative(const std::string& text) {
    DoTrace("Indicator: " + text);
    const TStringList pieces = SplitText(text, "|", true);
    if (pieces.Count() == 0) {
        // An empty alternative (after a trailing "+or+", or between two) names no condition,
        // so it is not fulfilled: a stray keyword must not open a plug-in's precondition.
        DoError("Indikator: error, parameter count = 0 exit");
        return false;
    }
    const std::string& first = pieces[0];

    const uint32_t root = RootKeyFromName(first);
    if (root != UnknownRootKey) {
        DoTrace("Indicator: Registrytyp recognized");
        DoTrace("Indicator: HKey " + first);
        std::string keyPath;
        std::string valueName;
        std::string refKindText;
        if (pieces.Count() >= 2) {
            keyPath = pieces[1];
            DoTrace("Indicator: RegPath " + keyPath);
        }
        if (pieces.Count() >= 3) {
            valueName = pieces[2];
            DoTrace("Indicator: RegValue " + valueName);
        }
        RegistryReference reference;
        if (pieces.Count() >= 4) {
            refKindText = pieces[3];
            DoTrace("Indicator: RefKind " + refKindText);
            reference.kind = RefKind::Unusable; // until a fifth piece makes it usable
        }
        if (pieces.Count() == 5) {
            const std::string& refText = pieces[4];
            const std::string kind = LowerCaseAscii(refKindText);
            if (kind == "s") {
                reference.kind = RefKind::String;
                reference.text = refText;
                DoTrace("Indicator: RefKind String recognized");
            } else if (kind == "n") {
                if (const std::optional<int32_t> number = TryStrToInt(refText)) {
                    reference.kind = RefKind::Integer;
                    reference.number = *number;
                    DoTrace("Indicator: RefKind Integer recognized");
                } else {
                    DoError("Indicator: Parameter 4 / 5 error, parameter 5 is not a number" +
                            refText);
                }
            } else if (kind == "b") {
                const std::optional<int32_t> number = TryStrToInt(refText);
                if (number && *number == 0) {
                    reference.kind = RefKind::Boolean;
                    reference.flag = false;
                    DoTrace("Indicator: RefKind recognized as FALSE");
                } else if (number && *number == 1) {
                    reference.kind = RefKind::Boolean;
                    reference.flag = true;
                    DoTrace("Indicator: RefKind recognized as TRUE");
                } else {
                    DoError("Indicator, Parameter 4 / 5 error, parameter 5 is not a Bool (0 or 1)" +
                            refText);
                }
            } else {
                DoError(
                    "Indicator, Parameter 4 / 5 error, not a valid type in parameter 4 (s|n|b)" +
                    refKindText + "<--->" + refText);
            }
        }

        DoTrace("Indicator: check indicatortype REGISTRY identified");
        // The runtime library's registry class takes a leading backslash as "from the root".
        const std::string_view subKey =
            keyPath.starts_with('\\') ? std::string_view(keyPath).substr(1) : keyPath;
        platform::RegKey key;
        if (FMachine.registry().openKey(root, subKey, platform::KEY_READ, key) != 0) {
            DoTrace("Indicator: not fullfilled!");
            return false;
        }
        DoTrace("Indicator: REGPATH opened " + keyPath);
        if (valueName.empty()) {
            DoTrace("Indicator: REGPATH exists" + keyPath);
            return true;
        }
        DoTrace("Indicator: check REGVALUE exists");
        const std::string name =
            (SameTextAscii(valueName, "standard") || SameTextAscii(valueName, "default"))
                ? std::string()
                : valueName;
        if (!ValueExists(key, name)) {
            DoError("Indicator: REGVALUE does not exist " + valueName);
            return false;
        }
        // A value read of the wrong type is reported and never counts as equal.
        switch (reference.kind) {
        case RefKind::None:
            DoTrace("Indicator: REGVALUE is String " + valueName + " ");
            return true;
        case RefKind::Boolean: {
            const std::optional<int32_t> value = ReadIntegerValue(key, name);
            if (!value)
                DoError("Indicator: Error REGVALUE not BOOLTYPE " + valueName);
            const bool holds = value && ((*value != 0) == reference.flag);
            DoError("Indicator: REGVALUE is BOOLTYPE " + valueName);
            return holds;
        }
        case RefKind::Integer: {
            const std::optional<int32_t> value = ReadIntegerValue(key, name);
            if (!value)
                DoError("Indicator: Error REGVALUE not INTEGER " + valueName);
            const bool holds = value && *value == reference.number;
            DoTrace("Indicator: REGVALUE is INTEGER " + valueName);
            return holds;
        }
        case RefKind::String: {
            const std::optional<std::string> value = platform::ReadStringValue(key, name);
            if (!value)
                DoError("Indicator: Error REGVALUE not String " + valueName);
            const bool holds = value && AnsiSameText(*value, reference.text);
            DoTrace("Indicator: REGVALUE is String " + valueName + " " + value.value_or(""));
            return holds;
        }
        case RefKind::Unusable:
            break;
        }
        DoError("Indicator: REGVALUE no known type!!" + valueName);
        return false;
    }

    DoTrace("Indicator: check indicatortype OS " + first);
    if (const std::optional<TOsEnum> os = OsOfIndicatorName(UpperCaseAscii(first))) {
        DoTrace("Indicator: check indicatortype OS recognized");
        return CurrentOS.Enum == *os;
    }

    DoTrace("Indicator: check indicatortype OS NOT recognized");
    DoTrace("Indicator: check indicatortype PATH or FILE ");
    // The whole alternative is the path, "|" and all: the kind was decided on the first piece.
    if (FMachine.files().fileExists(text)) {
        DoTrace("Indicator: check indicatortype FILE identified");
        return true;
    }
    if (FMachine.files().directoryExists(text)) {
        DoTrace("Indicator: check indicatortype PATH identified");
        return true;
    }
    DoTrace("Indicator: not fullfilled!");
    return false;
}
