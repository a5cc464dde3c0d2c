// ResolvePluginVars: the plug-in's "Var1", "Var2"... lines, each a text built from earlier
// variables and global names, or a registry value, an INI value, or a folder or file the user
// picks.
#include "common/Text.h"
#include "engine/PathVariableSubstitution.h"
#include "engine/PathVariables.h"
#include "platform/errors/WinError.h"
#include "platform/machine/PrivateProfile.h"
#include "platform/registry/RegValueData.h"
#include "system/QZBaseUtils.h"

namespace {

// Registry paths may be written with a leading backslash; they are taken from the root.
std::string_view WithoutLeadingBackslash(std::string_view key) {
    while (!key.empty() && key.front() == '\\')
        key.remove_prefix(1);
    return key;
}

// A string or expandable-string value as written (not expanded); empty when the key or value
// is missing. Values of another type cannot be read as text.
std::string ReadRegistryValueText(platform::Machine& machine, uint32_t root,
                                  std::string_view keyName, std::string_view valueName) {
    using namespace platform;
    RegKey key;
    if (machine.registry().openKey(root, WithoutLeadingBackslash(keyName), KEY_READ, key) !=
        ERROR_SUCCESS)
        return {};
    if (SameTextAscii(valueName, "default") || SameTextAscii(valueName, "standard"))
        valueName = {};
    uint32_t type = REG_NONE;
    std::string data;
    if (key.queryValue(valueName, type, data) != ERROR_SUCCESS)
        return {};
    if (type != REG_SZ && type != REG_EXPAND_SZ)
        throw EPathVariableError("Invalid data type for '" + std::string(valueName) + "'");
    return ReadSzData(data);
}

// The value of `key` in `section` of the INI file at the Windows path `file`, read as the
// private-profile functions read it; empty when no file is there or it lacks the key.
std::string ReadIniValueText(platform::Machine& machine, const std::string& file,
                             const std::string& section, const std::string& key) {
    const std::string path = platform::PrivateProfilePath(machine, file);
    if (!machine.files().fileExists(path))
        return {};
    return platform::GetPrivateProfileValue(machine, path, section, key).value_or("");
}

// The extension test of ExtractFileExt: a dot in the last path component.
bool HasFileExtension(std::string_view path) {
    const std::size_t dot = path.rfind('.');
    if (dot == std::string_view::npos)
        return false;
    const std::size_t delimiter = path.find_first_of("\\:", dot);
    return delimiter == std::string_view::npos;
}

std::string ResolveSource(platform::Machine& machine, const std::string& line,
                          const TVariablePrompt& prompt) {
    const TStringList pieces = SplitText(line, "|", true);
    if (pieces.Count() == 0)
        throw EPathVariableError("Fehler in Variablenliste");
    if (pieces.Count() != 3)
        return line;
    const std::string& source = pieces[0];
    if (const uint32_t root = RootKeyFromName(source); root != UnknownRootKey)
        return ReadRegistryValueText(machine, root, pieces[1], pieces[2]);
    std::string chosen;
    if (SameTextAscii(source, "ASKPATH")) {
        if (!prompt.AskPath || !prompt.AskPath(pieces[1], pieces[2], chosen))
            return {};
        return chosen;
    }
    if (SameTextAscii(source, "ASKFile")) {
        if (!prompt.AskFile || !prompt.AskFile(pieces[1], pieces[2], chosen))
            return {};
        return chosen;
    }
    if (!HasFileExtension(source))
        throw EPathVariableError("Variable hat falschen Aufbau " + source);
    return ReadIniValueText(machine, source, pieces[1], pieces[2]);
}

} // namespace

bool ResolvePluginVars(platform::Machine& machine, TStringList& pluginVars,
                       const TStringList& globalVars, const TVariablePrompt& prompt) {
    TVariableReplacements globals;
    globals.AddGlobals(globalVars, VariableInsertion::AsIs);
    for (int i = 0; i < pluginVars.Count(); ++i) {
        TVariableReplacements earlier;
        for (int j = 0; j < i; ++j)
            earlier.Add(PluginVariableToken(j + 1), pluginVars[j]);
        // Past the length limit a variable counts as not resolved.
        std::optional<std::string> line = earlier.ApplyWithin(pluginVars[i], MaxVariableLength);
        if (line)
            line = globals.ApplyWithin(std::move(*line), MaxVariableLength);
        if (!line)
            return false;
        std::string value = ResolveSource(machine, *line, prompt);
        // A value of blanks only would vanish from the lines it is put into, shortening their
        // paths: it counts as not resolved.
        if (Trim(value).empty() || value.size() > MaxVariableLength)
            return false;
        pluginVars.Put(i, std::move(value));
    }
    return true;
}
