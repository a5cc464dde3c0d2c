// The INI executor: delsection, delvalue, setvalue.
#include "engine/actions/IniAction.h"

#include "common/Text.h"
#include "engine/UMagicCleaner.h"
#include "engine/actions/ProtectedTargets.h"
#include "platform/machine/PrivateProfile.h"
#include "system/QZBaseUtils.h"

#include <optional>

namespace {

// The fields after the type keyword: parameter i is fields[i + 1].
struct TIniParams {
    TStringList fields;
    // Count leaves out the leading keyword: "ini|delsection|a.ini|S" splits into four fields, so
    // Count is 3 and params[0] is "delsection".
    int Count() const { return fields.Count() - 1; }
    // Has(index) is true when fields[index + 1] exists.
    bool Has(int index) const { return index < Count(); }
    const std::string& operator[](int index) const { return fields[index + 1]; }
};

// Protected files are not changed, in a simulation either, so both say the same.
bool IsProtectedIniFile(TMagicCleaner& engine, const std::string& file,
                        const TStringList& protectedItems) {
    // The file is written through a link in its last place: the place it leads to counts.
    TProtectedTargets targets(engine, protectedItems);
    // The file is protected when either its written path, or the profile path it resolves to with
    // links followed, matches an item.
    if (!targets.IsProtected(file) &&
        !targets.IsProtectedFollowingLinks(platform::PrivateProfilePath(engine.Machine(), file)))
        return false;
    engine.DoLog("Aktion INI: geschützt > " + file);
    return true;
}

bool DeleteSection(TMagicCleaner& engine, const TIniParams& params,
                   const TStringList& protectedItems) {
    engine.DoTrace("Aktion INI: type DELSECTION");
    // A wrong count is only reported and the branch goes on. File and section exist, because the
    // caller requires a Count of at least 3.
    if (params.Count() != 3)
        engine.DoError("Aktion INI: DELSECTION not enough params " +
                       std::to_string(params.Count()));
    const std::string& file = params[1];
    const std::string& section = params[2];
    if (IsProtectedIniFile(engine, file, protectedItems))
        return true;
    // A simulation only logs; the protection check above has already run, so both modes skip
    // protected files alike.
    if (engine.Report()) {
        engine.DoLog("Lösche Anteile aus Initialisierungsdatei");
        return true;
    }
    // A failed erase is reported and ends the action with false.
    if (platform::ErasePrivateProfileSection(engine.Machine(), file, section))
        return true;
    engine.DoError("Aktion INI: DELSECTION exception " + file + " " + section);
    return false;
}

// nullopt: a field the branch reads is missing, and the action ends there.
std::optional<bool> DeleteValues(TMagicCleaner& engine, const TIniParams& params,
                                 const TStringList& protectedItems) {
    engine.DoTrace("Aktion INI: type DELVALUE");
    // As with DELSECTION, a wrong count is reported but does not stop the branch.
    if (params.Count() != 4)
        engine.DoError("Aktion INI: DELVALUE not enough params " + std::to_string(params.Count()));
    const std::string& file = params[1];
    const std::string& section = params[2];
    if (IsProtectedIniFile(engine, file, protectedItems))
        return true;
    if (engine.Report()) {
        engine.DoLog("Lösche Wert aus Initialisierungsdatei");
        return true;
    }
    // The mask is checked only after the Report return, so a missing mask passes in a simulation
    // but ends a real run with nullopt.
    if (!params.Has(3))
        return std::nullopt;
    const std::string& mask = params[3];
    const auto fail = [&] {
        engine.DoError("Aktion INI: DELVALUE exception " + file + " " + section + "  " + mask);
        return false;
    };
    // A file that is there but cannot be read is no empty file.
    const std::optional<std::vector<std::string>> keys =
        platform::ReadPrivateProfileKeyNames(engine.Machine(), file, section);
    // An unreadable file or section fails; an empty key list deletes nothing and succeeds.
    if (!keys)
        return fail();
    // Each matching key is deleted in turn; the first failed delete returns false, and keys
    // deleted before it stay deleted.
    for (const std::string& key : *keys)
        if (MatchesMask(key, mask) &&
            !platform::DeletePrivateProfileKey(engine.Machine(), file, section, key))
            return fail();
    return true;
}

// The value as it goes into the file, or nothing when kind and value do not fit together.
std::optional<std::string> RecognizeValue(TMagicCleaner& engine, const std::string& kind,
                                          const std::string& value) {
    // Kinds are compared case-insensitively in ASCII, so "S", "N" and "B" work as well.
    const std::string lowerKind = LowerCaseAscii(kind);
    if (lowerKind == "s") {
        engine.DoLog("IniSetValue: Valuekind String recognized");
        return value;
    }
    // The value is parsed for every non-string kind; an unknown kind reaches the final error
    // without using it.
    const std::optional<int32_t> number = TryStrToInt(value);
    if (lowerKind == "n") {
        if (!number) {
            engine.DoLog("IniSetValue: error, parameter is not a number" + value);
            return std::nullopt;
        }
        engine.DoLog("IniSetValue: Valuekind Integer recognized");
        // The value is written back from the parsed number, not as the text was given.
        return std::to_string(*number);
    }
    if (lowerKind == "b") {
        // An optional compared with 0 is false when parsing failed, so a non-number falls through
        // to the error below.
        if (number == 0) {
            engine.DoLog("IniSetValue: Valuekind recognized as FALSE");
            return "0";
        }
        if (number == 1) {
            engine.DoLog("IniSetValue: Valuekind recognized as TRUE");
            return "1";
        }
        engine.DoLog("IniSetValue: Valuekind error, parameter is not a Bool (0 or 1)" + value);
        return std::nullopt;
    }
    engine.DoLog("IniSetValue: Valuekind error, not a valid type in parameter 4 (s|n|b)" + kind +
                 "<--->" + value);
    return std::nullopt;
}

std::optional<bool> SetValue(TMagicCleaner& engine, const TIniParams& params,
                             const TStringList& protectedItems) {
    engine.DoTrace("IniAction: type SETVALUE");
    // Six parameters are expected: type, file, section, key, kind, value. A wrong count is
    // reported but does not stop the branch by itself.
    if (params.Count() != 6)
        engine.DoError("IniAction: SETVALUE not enough params " + std::to_string(params.Count()));
    const std::string& file = params[1];
    if (IsProtectedIniFile(engine, file, protectedItems))
        return true;
    if (engine.Report()) {
        engine.DoLog("Schreibe Wert in Initialisierungsdatei");
        return true;
    }
    // As in DeleteValues, missing fields only end a real run, and only after the protection and
    // Report checks.
    if (!params.Has(5))
        return std::nullopt;
    const std::string& section = params[2];
    const std::string& key = params[3];
    const std::string& kind = params[4];
    const std::string& value = params[5];
    // A kind or value that does not fit gives false, after RecognizeValue has logged the reason.
    const std::optional<std::string> text = RecognizeValue(engine, kind, value);
    if (!text) {
        engine.DoError("IniAction: unknown type " + kind);
        return false;
    }
    if (platform::WritePrivateProfileValue(engine.Machine(), file, section, key, *text))
        return true;
    engine.DoError("Aktion INI: SETVALUE exception " + file + " " + section + " " + key + " " +
                   kind + " " + value);
    return false;
}

} // namespace

bool ExecuteIniAction(TMagicCleaner& engine, const std::string& line, TStringList& protectedItems) {
    engine.DoTrace("Aktion INI: Start");
    // The line is split at "|"; params[0] is the type that follows the leading keyword.
    const TIniParams params{SplitText(line, "|", true)};
    // Type, file and section must be present, because the branches read file and section without
    // checking.
    if (params.Count() < 3) {
        engine.DoError("Aktion INI: Fehler - nicht genügend Parameter");
        return false;
    }
    // The type is matched case-insensitively in ASCII.
    const std::string type = LowerCaseAscii(params[0]);
    std::optional<bool> result;
    if (type == "delsection") {
        result = DeleteSection(engine, params, protectedItems);
    } else if (type == "delvalue") {
        result = DeleteValues(engine, params, protectedItems);
    } else if (type == "setvalue") {
        result = SetValue(engine, params, protectedItems);
    } else {
        engine.DoError("Aktion INI: error unknown actiontype" + line);
        result = false;
    }
    // A nullopt from a branch (a missing field) returns false without the ENDE trace.
    if (!result)
        return false; // a field the branch reads is missing: the action ends there
    engine.DoTrace("Aktion INI: ENDE");
    return *result;
}
